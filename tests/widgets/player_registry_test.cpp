// The player registry over the board screen: what it shows, what Enter and Escape give, and
// the configuration file after every add, edit and delete, compared whole with bytes written
// from the record layout.

#include "widgets/player_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "board/board_screen.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/shown_text.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "widgets/list_screen_test.h"

namespace {

using test_support::PrintTo;

using mail_records::ConfigRecord;
using mail_records::Joined;
using mail_records::Padded;
using test_support::CellInk;
using test_support::HeadlessSession;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

// The ten leading blanks are part of the prompt: printed from column 20, its first letter lands in
// column 30.
const std::string kPrompt = "          Enter Player 2's Name";
// What Enter gives on a row without a name. It differs from Escape's result, which is the empty
// string.
const std::string kBlankName(25, ' ');

std::string In(const std::string& name) {
  return mail_records::PlayerRecord(name);
}
// The same record with the deletion mark set. A deleted player stays in the file at its old place
// and is merely passed over by the list, so the expected files below keep these records where they
// were.
std::string Gone(const std::string& name) {
  return mail_records::PlayerRecord(name, 'Y');
}

// "PLAYER 001" .. : the records of players first..last, all in use.
std::vector<std::string> Numbered(int first, int last) {
  std::vector<std::string> records;
  for (int i = first; i <= last; ++i) {
    char name[24];
    // Three digits with leading zeros give PLAYER 001 and PLAYER 101 the same length of ten
    // characters.
    std::snprintf(name, sizeof name, "PLAYER %03d", i);
    records.push_back(In(name));
  }
  return records;
}
std::string Players(int count) {
  return Joined(Numbered(1, count));
}
// An entry number as the page shows it, right-aligned in three columns.
std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", n);
  return text;
}
// The name as the registry shows and returns it, filled to the 25 cells of the field: ten
// characters and 15 spaces for PLAYER 013.
std::string NumberedName(int i) {
  char name[24];
  std::snprintf(name, sizeof name, "PLAYER %03d", i);
  return Padded(name, 25);
}

// Equal files, or the first differing 80-byte record with both versions and the lengths.
testing::AssertionResult FileIs(const std::string& expected, const std::string& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  // Stops at the first differing byte, or at the end of the shorter file when that is the
  // beginning of the longer one. With 160 bytes against 240, it stops at 160, so record 3 is
  // reported and the shorter side prints as empty.
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t record = at / 80;
  return testing::AssertionFailure()
         << "record " << record + 1 << " differs: expected "
         << test_support::EscapedBytes(expected.substr(std::min(record * 80, expected.size()), 80))
         << ", got "
         << test_support::EscapedBytes(actual.substr(std::min(record * 80, actual.size()), 80))
         << "\nlengths: expected " << expected.size() << ", got " << actual.size();
}

// The text shows at (row, column) and each of its visible characters in `colour`.
void ExpectText(const platform::Page& page, int row, int column, const std::string& text,
                int colour) {
  const int last = column + static_cast<int>(text.size()) - 1;
  EXPECT_EQ(TextAt(page, row, column, last), text) << "row " << row << " column " << column;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A blank cell has no ink, so a space would fail the colour check whatever colour it was
    // printed in.
    if (text[i] == ' ') continue;
    EXPECT_EQ(CellInk(page, row, column + static_cast<int>(i)), colour)
        << "row " << row << " column " << column + i << " of \"" << text << "\"";
  }
}

// A board screen on pages 0 and 1, the configuration file as given, slot 2 not yet answered.
class PlayerRegistryTest : public ListScreenTest {
 protected:
  // Shows the registry for slot 2 with the keys (which must end it) and gives its result.
  std::string Select(const std::string& config, const std::string& keys) {
    // The answer is set to "N" just before the call, so a "Y" found afterwards must have come from
    // SelectPlayer.
    return Open(config, keys, [] {
      PlayerTable.answered[2] = "N";
      return SelectPlayer(kPrompt, 2);
    });
  }
  // Shows the registry and gives the screen at the key script's `shot` line.
  platform::Page Shown(const std::string& config, const std::string& keys_before,
                       const std::string& keys_after = "key Esc\n") {
    // The result of Select is dropped, since the picture is what counts. The default Escape ends
    // the list itself; with a name field open it would close just the field, and the keys would
    // run out, so such a script needs a second Escape, as RegistryField has.
    const std::string shot = ShotPath("registry");
    Select(config, keys_before + "shot " + shot + "\n" + keys_after);
    return ReadShot(shot);
  }
};

// One visit to the registry, from the file before to the file after. The files are given as
// complete bytes, so a change to a record the keys did not touch fails the row too.
struct FileCase {
  const char* what;
  // Joined 80-byte records, or "" for an empty file. One row ends in a partial record of 50 bytes,
  // and deleting that player must bring the file from 130 to 160 bytes.
  std::string before;  // the configuration file
  // Has to end the list by Enter or Escape. After a typed name one Enter closes the field and a
  // further one chooses from the list, which is why many rows end with two.
  std::string keys;
  std::string result;
  std::string after;
};
// A record of another kind that also carries the name BOB. Put before the players, it makes entry
// numbers and record numbers differ: in "delete marks the record the entry came from" BOB is entry
// 2 but record 4, and neither the entry number nor a search for the name alone would find the
// right one.
const std::string kOthers = mail_records::FaceRecord("BOB", "CAT");
// Rows that start with these bytes expect a plain In or Gone record afterwards: edit and delete
// write the record anew, with spaces after the name, and do not patch single bytes.
const std::string kTail = "CAT     SOMETHING ELSE";  // bytes after position 26 of a record

// clang-format off
const FileCase kFileCases[] = {
    // Delete.
    {"delete the last name on row 3: the highlight goes up onto the new last", Joined({In("ANN"), In("BOB"), In("CARL")}),
     "key Down\nkey Down\nkey D\nkey Enter\n", Padded("BOB", 25), Joined({In("ANN"), In("BOB"), Gone("CARL")})},
    {"delete the only name on row 1: row 1 stays, blank; the tail becomes spaces", ConfigRecord('R', "N" + Padded("ANN", 25) + kTail),
     "key d\nkey Enter\n", kBlankName, Gone("ANN")},
    {"delete the last name on row 1 of page 2 stays on that row", Players(11),
     "key PgDn\nkey D\nkey Enter\n", kBlankName, Joined(Numbered(1, 10)) + Gone("PLAYER 011")},
    {"delete a middle name keeps the row, the next name moves up", Joined({In("ANN"), In("BOB"), In("CARL")}),
     "key Down\nkey D\nkey Enter\n", Padded("CARL", 25), Joined({In("ANN"), Gone("BOB"), In("CARL")})},
    {"delete marks the record the entry came from", Joined({kOthers, Gone("OLD"), In("ANN"), In("BOB")}),
     "key Down\nkey D\nkey Enter\n", Padded("ANN", 25), Joined({kOthers, Gone("OLD"), In("ANN"), Gone("BOB")})},
    {"delete on a blank row does nothing", In("ANN"), "key PgDn\nkey D\nkey Enter\n", kBlankName, In("ANN")},
    {"delete with an empty registry does nothing", "", "key D\nkey Enter\n", kBlankName, ""},
    {"delete on a record in use whose name is blank does nothing", Joined({In("ANN"), In(""), In("CARL")}),
     "key Down\nkey D\nkey Enter\n", kBlankName, Joined({In("ANN"), In(""), In("CARL")})},
    {"delete a partial last record writes it whole", In("ANN") + Padded("RNBOB", 50),
     "key Down\nkey D\nkey Enter\n", Padded("ANN", 25), Joined({In("ANN"), Gone("BOB")})},
    // Edit.
    {"edit rewrites the record in place", Joined({In("ANN"), kOthers, ConfigRecord('R', "N" + Padded("BOB", 25) + kTail), In("CARL")}),
     "key Down\nkey E\ntype ROBERT\nkey Enter\nkey Enter\n", Padded("ROBERT", 25),
     Joined({In("ANN"), kOthers, In("ROBERT"), In("CARL")})},
    {"edit stores lower case as capitals", In("ANN"), "key e\nkey End\ntype son\nkey Enter\nkey Enter\n",
     Padded("ANNSON", 25), In("ANNSON")},
    {"edit ended with Escape writes nothing", Joined({In("ANN"), In("BOB")}),
     "key Down\nkey E\ntype XYZ\nkey Esc\nkey Enter\n", Padded("BOB", 25), Joined({In("ANN"), In("BOB")})},
    {"edit blanked writes nothing", Joined({In("ANN"), In("BOB")}),
     "key Down\nkey E\nkey Del\nkey Del\nkey Del\nkey Enter\nkey Enter\n", Padded("BOB", 25), Joined({In("ANN"), In("BOB")})},
    {"edit on a blank row does nothing", In("ANN"), "key PgDn\nkey E\nkey Enter\n", kBlankName, In("ANN")},
    // Add.
    {"add appends the name in capitals", Joined({In("ANN"), In("BOB")}),
     "key A\ntype carl\nkey Enter\nkey Down\nkey Down\nkey Enter\n", Padded("CARL", 25), Joined({In("ANN"), In("BOB"), In("CARL")})},
    {"add after a delete appends; the deleted record is not reused", Joined({In("ANN"), Gone("OLD"), In("BOB")}),
     "key a\ntype CARL\nkey Enter\nkey Down\nkey Down\nkey Enter\n", Padded("CARL", 25),
     Joined({In("ANN"), Gone("OLD"), In("BOB"), In("CARL")})},
    {"add on a later page with a shorter registry goes back to the first page", Joined({In("ANN"), In("BOB"), In("CARL")}),
     "key PgDn\nkey PgDn\nkey A\ntype DORA\nkey Enter\nkey Enter\n", Padded("ANN", 25),
     Joined({In("ANN"), In("BOB"), In("CARL"), In("DORA")})},
    {"add with a full first page goes on to the second", Players(10),
     "key A\ntype KAI\nkey Enter\nkey Enter\n", Padded("KAI", 25), Players(10) + In("KAI")},
    {"add on page 2 with room stays there", Players(15),
     "key PgDn\nkey A\ntype KAI\nkey Enter\n"
     "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n",
     Padded("KAI", 25), Players(15) + In("KAI")},
    {"add with an empty registry", "", "key A\ntype ann\nkey Enter\nkey Enter\n", Padded("ANN", 25), In("ANN")},
    {"add left blank writes nothing", In("ANN"), "key A\nkey Enter\nkey Enter\n", Padded("ANN", 25), In("ANN")},
    {"add ended with Escape writes nothing", In("ANN"), "key A\ntype BOB\nkey Esc\nkey Enter\n", Padded("ANN", 25), In("ANN")},
    {"a name added twice gives two records", In("ANN"),
     "key A\ntype BOB\nkey Enter\nkey A\ntype BOB\nkey Enter\nkey Down\nkey Down\nkey Enter\n", Padded("BOB", 25),
     Joined({In("ANN"), In("BOB"), In("BOB")})},
    {"add with 100 players does nothing", Players(100), "key A\ntype X\nkey Enter\n", NumberedName(1), Players(100)},
    // Choosing.
    {"Enter on an empty registry gives 25 spaces", "", "key Enter\n", kBlankName, ""},
    {"Escape gives the empty string", Joined({In("ANN"), In("BOB")}), "key Down\nkey Esc\n", "", Joined({In("ANN"), In("BOB")})},
    {"other characters are ignored", Joined({In("ANN"), In("BOB")}), "key x\nkey 1\nkey Space\nkey Down\nkey Enter\n",
     Padded("BOB", 25), Joined({In("ANN"), In("BOB")})},
    {"101 players in use: only 100 listed and A does nothing", Players(101),
     "key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n"
     "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
     "key A\ntype X\nkey Enter\n", NumberedName(100), Players(101)},
};
// clang-format on

class RegistryFile : public PlayerRegistryTest, public testing::WithParamInterface<FileCase> {};

// Runs one row and then checks the four things a visit leaves behind: the result, the file, the
// answer for slot 2 and the two screen pages.
TEST_P(RegistryFile, ResultAndFileAfterwards) {
  const FileCase& c = GetParam();
  EXPECT_EQ(Select(c.before, c.keys), c.result);
  EXPECT_TRUE(FileIs(c.after, ConfigBytes()));
  // Expected for every row, also where Escape was pressed or nothing was written.
  EXPECT_EQ(PlayerTable.answered[2], "Y");
  // The window is gone: the board screen from page 1 is back on page 0.
  EXPECT_TRUE(test_support::PagesEqual(board_, test_support::LivePage()));
  // Page 1 is the copy the board is brought back from, so it must still hold the board and no part
  // of the window.
  EXPECT_TRUE(test_support::PagesEqual(board_, test_support::LivePage(1)));
}

// Makes a test of each row, with its own fixture and so a fresh board screen. The test names come
// from `what`, and googletest needs them to differ within the suite.
INSTANTIATE_TEST_SUITE_P(Registry, RegistryFile, testing::ValuesIn(kFileCases),
                         test_support::NameFromWhat());

// The text inside the frame (rows 4..23, columns 17..62), each line placed by hand.
std::vector<std::string> InsideText(const std::vector<std::pair<int, std::string>>& names) {
  // 20 rows for text rows 4 to 23 and 46 columns for 17 to 62; whatever is not placed below is
  // expected to be blank.
  std::vector<std::string> rows(20, std::string(46, ' '));
  // Overwrites as many characters as the text has, so a row keeps its 46 columns as long as the
  // text fits. Row 5, column 26 is index 1, offset 9.
  auto put = [&rows](int row, int column, const std::string& text) {
    rows[static_cast<std::size_t>(row - 4)].replace(static_cast<std::size_t>(column - 17),
                                                    text.size(), text);
  };
  put(5, 26, "Select A Player For New Game");
  put(7, 28, "< Player Name           >");
  // Numbers 1 to 10, so this describes the first page. They stand on rows without a name as well.
  for (int i = 1; i <= 10; ++i) put(i + 7, 24, Number(i));
  // The int is the row on the page, from 1, which is text row + 7: ANN MARIE on row 1 is looked
  // for on text row 8.
  for (const auto& [row, name] : names) put(row + 7, 28, name);
  put(19, 24, "(A) Add New Valid Player");
  put(20, 24, "(E) Edit Existing Player");
  put(21, 24, "(D) Delete Existing Player");
  put(22, 20, kPrompt);
  put(23, 23, "Select Item From List (PG-Up/Down)");
  return rows;
}

TEST_F(PlayerRegistryTest, ScreenShowsTheRegistryInItsColours) {
  // Six records, of which three are listed: the local user, the deleted player and the face record
  // must leave no gap between the names.
  const std::string config = Joined({mail_records::LocalUserRecord("ANN"), In("ANN MARIE"),
                                     Gone("OLD"), kOthers, In("BOB"), In("CARL")});
  // One Down moves the highlight to BOB, so that the checks below see a yellow name between two
  // light blue ones.
  const platform::Page page = Shown(config, "key Down\n");
  const std::vector<std::string> expected = InsideText({{1, "ANN MARIE"}, {2, "BOB"}, {3, "CARL"}});
  for (int row = 4; row <= 23; ++row) {
    EXPECT_EQ(TextAt(page, row, 17, 62), expected[static_cast<std::size_t>(row - 4)]) << row;
  }
  ExpectText(page, 5, 26, "Select A Player For New Game", kWhite);
  ExpectText(page, 23, 23, "Select Item From List (PG-Up/Down)", kWhite);
  ExpectText(page, 7, 28, "< Player Name           >", kLightGrey);
  ExpectText(page, 22, 20, kPrompt, kLightMagenta);
  ExpectText(page, 19, 24, "(A)", kWhite);
  ExpectText(page, 20, 24, "(E)", kWhite);
  ExpectText(page, 21, 24, "(D)", kWhite);
  ExpectText(page, 19, 28, "Add New Valid Player", kYellow);
  ExpectText(page, 20, 28, "Edit Existing Player", kYellow);
  ExpectText(page, 21, 28, "Delete Existing Player", kYellow);
  // Column 26 is the last of the three number columns, the one that holds a digit for 1 as well as
  // for 10.
  for (int row = 8; row <= 17; ++row) EXPECT_EQ(CellInk(page, row, 26), kWhite) << row;
  ExpectText(page, 8, 28, "ANN MARIE", kLightBlue);
  ExpectText(page, 9, 28, "BOB", kYellow);
  ExpectText(page, 10, 28, "CARL", kLightBlue);
  // The whole picture is compared too, which takes in what the cell checks above do not read, such
  // as the frame.
  EXPECT_TRUE(test_support::PageMatchesGolden("player-registry", page));
}

TEST_F(PlayerRegistryTest, SecondPageOfFifteen) {
  // PgDn puts the highlight on the first row, entry 11; two Downs take it to entry 13 on text row
  // 10.
  const platform::Page page = Shown(Players(15), "key PgDn\nkey Down\nkey Down\n");
  for (int i = 1; i <= 10; ++i) {
    const int entry = 10 + i;
    // Columns 24 to 52 are three for the number, one space and 25 for the name. Entries 16 to 20
    // keep their numbers beside blank names.
    EXPECT_EQ(TextAt(page, i + 7, 24, 52),
              Number(entry) + " " + (entry <= 15 ? NumberedName(entry) : kBlankName))
        << entry;
  }
  ExpectText(page, 8, 28, "PLAYER 011", kLightBlue);
  ExpectText(page, 10, 28, "PLAYER 013", kYellow);
  ExpectText(page, 12, 28, "PLAYER 015", kLightBlue);
  EXPECT_TRUE(test_support::PageMatchesGolden("list-picker-page-2", page));
}

// One way of opening the name field: the keys that lead there, and where and with what text it
// must open.
struct FieldCase {
  const char* what;
  std::string config;
  std::string keys;  // up to the command that opens the field
  // Page row + 7. With ANN and BOB listed, the first blank row is the third, so A opens text row
  // 10.
  int row;           // text row of the field
  // The cursor shows as a block on a blank cell only. On a letter it changes the colour, so
  // editing BOB reads "BOB" and 22 spaces.
  std::string text;  // the field's 25 cells while the editor waits, its cursor block first
  // Tells which page the field is on: 11 when a full first page sends A on to the second, 1 in the
  // other rows.
  int top_number;    // the number shown on page row 1
};
// The full block of code page 437. It must be defined before kFieldCases, which uses it while
// being initialised.
const std::string kBlock(1, static_cast<char>(219));

// clang-format off
const FieldCase kFieldCases[] = {
    {"A with an empty registry opens row 1", "", "key A\n", 8, kBlock + std::string(24, ' '), 1},
    {"A opens the first blank row", Joined({In("ANN"), In("BOB")}), "key A\n", 10, kBlock + std::string(24, ' '), 1},
    {"A from a later page opens on the first", Joined({In("ANN"), In("BOB"), In("CARL")}), "key PgDn\nkey PgDn\nkey A\n", 11, kBlock + std::string(24, ' '), 1},
    {"A with a full first page opens on the second", Players(10), "key Down\nkey A\n", 8, kBlock + std::string(24, ' '), 11},
    {"E opens the highlighted row with its name", Joined({In("ANN"), In("BOB")}), "key Down\nkey E\n", 9, "BOB" + std::string(22, ' '), 1},
};
// clang-format on

class RegistryField : public PlayerRegistryTest, public testing::WithParamInterface<FieldCase> {};

// The white brackets round the field while a name is typed, and none once it is done.
TEST_P(RegistryField, BracketsWhileTypingOnly) {
  const FieldCase& c = GetParam();
  const std::string typing = ShotPath("typing");
  const std::string done = ShotPath("done");
  // The first Escape closes the field and the second ends the list, so the shot between them shows
  // the list still open with the field done.
  Select(c.config, c.keys + "shot " + typing + "\nkey Esc\nshot " + done + "\nkey Esc\n");
  const platform::Page page = ReadShot(typing);
  // 27 cells: a bracket in column 27, the 25 of the name and a bracket in column 53.
  EXPECT_EQ(TextAt(page, c.row, 27, 53), "(" + c.text + ")");
  EXPECT_EQ(CellInk(page, c.row, 27), kWhite);
  EXPECT_EQ(CellInk(page, c.row, 53), kWhite);
  EXPECT_EQ(TextAt(page, 8, 24, 26), Number(c.top_number));
  const platform::Page after = ReadShot(done);
  // Both bracket cells lie just outside the name's columns 28 to 52, so redrawing the name alone
  // would leave the brackets standing.
  EXPECT_EQ(TextAt(after, c.row, 27, 27), " ");
  EXPECT_EQ(TextAt(after, c.row, 53, 53), " ");
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryField, testing::ValuesIn(kFieldCases),
                         test_support::NameFromWhat());

// The case of a deleted last name as seen on screen: the highlight was on row 2, which is now
// blank, so it must move to ANN on row 1, while row 2 keeps its number.
TEST_F(PlayerRegistryTest, DeleteOnRow2RedrawsWithTheHighlightOnTheNewLastName) {
  const platform::Page page = Shown(Joined({In("ANN"), In("BOB")}), "key Down\nkey D\n");
  ExpectText(page, 8, 28, "ANN", kYellow);
  EXPECT_EQ(TextAt(page, 9, 24, 52), "  2 " + kBlankName);
}

// NUL bytes and bytes from 128 are shown as their code page 437 glyphs and returned as stored.
TEST_F(PlayerRegistryTest, NameWithNulAndUpperHalfBytes) {
  // The length is given because the second byte is NUL: built from the literal alone, the string
  // would end after "A".
  std::string name("A\0B\x80\x9B\xB0\xDB\xE1\xFE", 9);
  name.resize(25, ' ');
  const std::string config = ConfigRecord('R', "N" + name);
  const std::string shot = ShotPath("glyphs");
  // Enter must return all 25 characters, with the NUL still in its place and not turned into the
  // space it looks like.
  EXPECT_EQ(Select(config, "shot " + shot + "\nkey Enter\n"), name);
  const platform::Page page = ReadShot(shot);
  for (int i = 0; i < 9; ++i) {
    const char byte = name[static_cast<std::size_t>(i)];
    const char shown = byte == '\0' ? ' ' : byte;  // glyph 0 is blank
    EXPECT_EQ(test_support::CellCharacter(page, 8, 28 + i), shown) << "byte " << i;
    // The NUL cell is blank and has no ink. The other eight must be yellow, as the name is on the
    // highlighted row.
    if (shown != ' ') {
      EXPECT_EQ(CellInk(page, 8, 28 + i), kYellow) << "byte " << i;
    }
  }
  // Choosing a player writes nothing, so the unusual bytes are still in the file as given.
  EXPECT_TRUE(FileIs(config, ConfigBytes()));
}

// The write of a new player fails on a full disk: a fatal error naming the file.
TEST_F(PlayerRegistryTest, AddOnAFullDiskIsFatal) {
  // The play directory may hold a configuration from an earlier run: the link replaces it.
  std::filesystem::remove(ConfigPath());
  // On Linux a write to /dev/full fails with "no space left", which gives the disk-full error
  // without filling a disk.
  std::filesystem::create_symlink("/dev/full", ConfigPath());
  // Open is not used here because it would first write a configuration to this path; the session
  // and the screen are set up by hand in the same order. The last Escape ends the list if no error
  // comes, so that the test reaches ADD_FAILURE instead of running out of keys.
  session_ = std::make_unique<HeadlessSession>("key A\ntype BOB\nkey Enter\nkey Esc\n");
  SetUpScreen();
  try {
    SelectPlayer(kPrompt, 2);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Disk full");
    // The error names the file by the game's own path with backslashes, not by the place in the
    // play directory where the test put the link.
    EXPECT_EQ(error.path, "\\DREX\\DREX-CFG.DAT");
  }
}

}  // namespace
