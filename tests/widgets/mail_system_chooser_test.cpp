// The mail-system chooser over the board screen: the lines it lists in the colours of their
// kinds, the line Enter gives, and a configuration file left as it was.

#include "widgets/mail_system_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board_screen.h"
#include "config/config_file.h"
#include "platform/colours.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "widgets/list_screen_test.h"

namespace {

using mail_records::Joined;
using mail_records::MailSystemRecord;
using test_support::CellInk;
using test_support::HeadlessSession;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

const std::string kHeadings = "<Name  > <Format  > <C> <Packer> <UnPack> <Description       >";
const std::string kBlankLine(62, ' ');

// The record marked deleted ("Y" in text position 1).
std::string Deleted(std::string record) {
  record.at(1) = 'Y';
  return record;
}

// Records the chooser must pass over: players, a deleted system, a kind nobody reads.
const std::string kNoSystems =
    Joined({mail_records::PlayerRecord("ANN"),
            Deleted(MailSystemRecord('E', "GONEBBS", "QWK", "GON", "PKZIP", "PKUNZIP", "deleted")),
            MailSystemRecord('X', "OTHERBBS", "QWK", "OTH", "PKZIP", "PKUNZIP", "other"),
            MailSystemRecord('e', "LOWERBBS", "QWK", "LOW", "PKZIP", "PKUNZIP", "lower")});

// Four systems of both kinds; the second and fourth descriptions stored in capitals, the
// fourth starting with a byte that has no case.
const std::string kFour = Joined(
    {MailSystemRecord('E', "LOCALBBS", "QWK", "LOC", "PKZIP", "PKUNZIP", "local board"),
     MailSystemRecord('T', "NATNET", "BLUEWAVE", "NAT", "ARJ", "UNARJ", "NATIONAL NET"),
     mail_records::PlayerRecord("ANN"),
     MailSystemRecord('E', "CITY", "QWK", "CTY", "LHA", "LHA", "City Line"),
     MailSystemRecord('T', "WORLD", "BLUEWAVE", "WLD", "PKZIP", "PKUNZIP", "\x8ERGER 2000")});

// The lines of kFour as the chooser lists them: fields one space apart, each at its width.
// clang-format off
const std::string kFourLines[] = {
    "LOCALBBS QWK        LOC PKZIP    PKUNZIP  Local board         ",
    "NATNET   BLUEWAVE   NAT ARJ      UNARJ    National net        ",
    "CITY     QWK        CTY LHA      LHA      City line           ",
    "WORLD    BLUEWAVE   WLD PKZIP    PKUNZIP  \x8Erger 2000          ",
};
// clang-format on

// A board screen on pages 0 and 1 and the configuration file as given.
class MailSystemChooserTest : public ListScreenTest {
 protected:
  // Shows the chooser with the keys (which must end it) and gives its result.
  std::string Select(const std::string& config, const std::string& keys) {
    return Open(config, keys, [] { return SelectMailSystem(); });
  }
  // Every call ends with the file as it was and the board screen back on page 0.
  void ExpectNothingLeft(const std::string& config) {
    EXPECT_EQ(ConfigBytes(), config);
    EXPECT_TRUE(test_support::PagesEqual(board_, test_support::LivePage()));
  }
};

TEST_F(MailSystemChooserTest, ScreenShowsTheKindsInTheirColours) {
  const std::string shot = ShotPath("chooser");
  EXPECT_EQ(Select(kFour, "key Down\nshot " + shot + "\nkey Enter\n"), kFourLines[1]);
  ExpectNothingLeft(kFour);
  const platform::Page page = ReadShot(shot);

  // Inside the frame: rows 4..18, columns 7..73.
  std::vector<std::string> rows(15, std::string(67, ' '));
  auto put = [&rows](int row, int column, const std::string& text) {
    rows[static_cast<std::size_t>(row - 4)].replace(static_cast<std::size_t>(column - 7),
                                                    text.size(), text);
  };
  put(4, 20, "Select Local or National(Inter) BBS names");
  put(6, 11, kHeadings);
  for (int i = 1; i <= 10; ++i) put(i + 6, 7, (i < 10 ? "  " : " ") + std::to_string(i));
  for (int i = 0; i < 4; ++i) put(i + 7, 11, kFourLines[i]);
  put(18, 30, "Select item from list");
  for (int row = 4; row <= 18; ++row) {
    EXPECT_EQ(TextAt(page, row, 7, 73), rows[static_cast<std::size_t>(row - 4)]) << row;
  }

  EXPECT_EQ(CellInk(page, 4, 20), kWhite);
  EXPECT_EQ(CellInk(page, 18, 30), kWhite);
  for (const int column : {11, 18, 72}) EXPECT_EQ(CellInk(page, 6, column), kLightGrey);
  for (int row = 7; row <= 16; ++row) EXPECT_EQ(CellInk(page, row, 9), kWhite) << row;
  // Kind "E" light magenta, kind "T" magenta, the highlighted one yellow though it is a "T".
  const int inks[] = {kLightMagenta, kYellow, kLightMagenta, kMagenta};
  for (int i = 0; i < 4; ++i) {
    for (const int column : {11, 20, 31, 53}) {
      EXPECT_EQ(CellInk(page, i + 7, column), inks[i]) << "row " << i + 7 << " column " << column;
    }
  }
  // A blank row prints in magenta too: invisible, but the colour the last row leaves set.
  EXPECT_EQ(platform::Screen().text_colour, kMagenta);
  EXPECT_TRUE(test_support::PageMatchesGolden("mail-system-chooser", page));
}

// Each heading stands over the field of the lines below it, "<" over its first character and
// ">" over its last.
TEST(MailSystemHeadings, StandOverTheFieldsOfTheLine) {
  for (const RecordField field : {kLinePacketName, kLinePacketFormat, kLineMailCode,
                                  kLinePackerProgram, kLineUnpackerProgram, kLineDescription}) {
    EXPECT_EQ(kHeadings.at(field.offset), '<') << field.offset;
    EXPECT_EQ(kHeadings.at(field.offset + field.width - 1), '>') << field.offset;
  }
  EXPECT_EQ(kHeadings.size(), kMailSystemLineWidth);
}

// Fifteen systems between other records; on the second page the third row is entry 13.
TEST_F(MailSystemChooserTest, ThirdRowOfTheSecondPageIsEntry13) {
  std::vector<std::string> records = {kNoSystems};
  for (int i = 1; i <= 15; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    records.push_back(MailSystemRecord(i % 2 == 1 ? 'E' : 'T', "BBS" + n, "QWK", "X" + n, "PKZIP",
                                       "PKUNZIP", i == 13 ? "NATIONAL MAIL NET" : "board " + n));
    if (i == 6) records.push_back(mail_records::PlayerRecord("BOB"));
  }
  const std::string config = Joined(records);
  const std::string shot = ShotPath("page2");
  EXPECT_EQ(Select(config, "key PgDn\nkey Down\nkey Down\nshot " + shot + "\nkey Enter\n"),
            "BBS13    QWK        X13 PKZIP    PKUNZIP  National mail net   ");
  ExpectNothingLeft(config);
  const platform::Page page = ReadShot(shot);
  EXPECT_EQ(TextAt(page, 7, 7, 72),
            " 11 BBS11    QWK        X11 PKZIP    PKUNZIP  Board 11            ");
  EXPECT_EQ(TextAt(page, 9, 7, 72),
            " 13 BBS13    QWK        X13 PKZIP    PKUNZIP  National mail net   ");
  EXPECT_EQ(CellInk(page, 7, 11), kLightMagenta);  // 11, kind "E"
  EXPECT_EQ(CellInk(page, 8, 11), kMagenta);       // 12, kind "T"
  EXPECT_EQ(CellInk(page, 9, 11), kYellow);
  EXPECT_EQ(TextAt(page, 12, 7, 72), " 16 " + kBlankLine);
}

TEST_F(MailSystemChooserTest, EscapeGivesTheEmptyString) {
  EXPECT_EQ(Select(kFour, "key Down\nkey x\nkey Esc\n"), "");
  ExpectNothingLeft(kFour);
}

TEST_F(MailSystemChooserTest, NoSystemInUseShowsTenBlankRowsAndEnterGivesSpaces) {
  const std::string shot = ShotPath("none");
  EXPECT_EQ(Select(kNoSystems, "key Down\nshot " + shot + "\nkey Enter\n"), kBlankLine);
  ExpectNothingLeft(kNoSystems);
  const platform::Page page = ReadShot(shot);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(TextAt(page, i + 6, 7, 73),
              (i < 10 ? "  " : " ") + std::to_string(i) + " " + kBlankLine + " ")
        << i;
  }
}

}  // namespace
