// The news of an incoming game in the speech bubbles: title, move count and the messages to
// the local user and to all, as the text rows show them; Enter and Esc.

#include "mail/message_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board_screen.h"
#include "exchange/incoming_state.h"
#include "platform/colours.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/text_fixture.h"

namespace {

using incoming_test::Body;
using incoming_test::Joined;
using incoming_test::Receive;
using incoming_test::operator+;
using Fields = std::vector<std::string>;
using test_support::TextAt;

// A text row of the bubbles, 40 columns.
std::string Padded(const std::string& text, std::size_t width = 40) {
  return mail_records::Padded(text, width);
}

// Slots ANN, BOB (the local user), CARL; the board screen drawn.
class MessagePanelTest : public test_support::GameTest {
 protected:
  // The base set-up runs first, then the configuration file gets one 80-character record: "ABOB"
  // filled up with spaces, which makes BOB the local user. The three slot names are put straight
  // into the player table, so the tests need no game text that names the players.
  void SetUp() override {
    GameTest::SetUp();
    std::string local = "ABOB";
    local.resize(80, ' ');
    test_support::WriteWholeFile(play_ / "DREX/DREX-CFG.DAT", local);
    PlayerTable.name[1] = "ANN";
    PlayerTable.name[2] = "BOB";
    PlayerTable.name[3] = "CARL";
  }
  // Shows the panel for the text and gives the screen it shows while waiting for `key`.
  platform::Page Shown(const std::string& text, const std::string& key = "Enter") {
    const std::string shot = test_support::ShotPath("panel");
    // The script takes the shot before it presses the key, so the picture has the panel still
    // open. The session is a member and outlives this call, which lets a test look at the live
    // page afterwards.
    session_ =
        std::make_unique<test_support::HeadlessSession>("shot " + shot + "\nkey " + key + "\n");
    SetUpScreen();
    // Taken after the board is drawn and before the text is received, so a later comparison shows
    // whether closing the panel left anything behind.
    before_ = test_support::PageSnapshot();
    Receive(text);
    // A panel that returns reaches the throw and gives 100, while one that ends the program itself
    // gives its own exit status, such as the 0 expected for Esc.
    status_ = test_support::RunUntilExit([] {
      ShowMessagePanel();
      throw ProgramExit{100};  // returned
    });
    return test_support::ReadShot(shot);
  }
  test_support::PlayDirectory play_;
  std::unique_ptr<test_support::HeadlessSession> session_;
  platform::Page before_{};
  int status_ = -1;
};

// The fields in front of the first MESS field. The fifth, "17", is the number the panel shows
// after "Previous Moves".
const Fields kHead = {"ORIGIN", "HOST", "21-12-26", "10.11.12.4711", "17", "M"};

struct RowsCase {
  const char* what;
  Fields messages;                // from the MESS field on
  std::vector<std::string> rows;  // text rows 13 on, columns 8..47
};

class MessageRowsTest : public MessagePanelTest, public testing::WithParamInterface<RowsCase> {};

TEST_P(MessageRowsTest, ShowsTheMessagesForTheLocalUser) {
  const platform::Page page = Shown(Joined(kHead + GetParam().messages));
  // Just the rows listed in the case are compared, so the empty strings in a list matter: they
  // demand a blank row. In the first case the seventh entry is row 19, where a message to CARL
  // would start if it were shown.
  for (std::size_t k = 0; k < GetParam().rows.size(); ++k) {
    const int row = 13 + static_cast<int>(k);
    EXPECT_EQ(TextAt(page, row, 8, 47), Padded(GetParam().rows[k])) << "row " << row;
  }
}

using mail_records::kBlank;
// 130 characters. Rows one and two take characters 1 to 80, and row three takes the last 40,
// characters 91 to 130, so the first ten of the C's do not appear.
const std::string kLong =
    std::string(40, 'A') + std::string(40, 'B') + std::string(40, 'C') + std::string(10, 'D');

// Each message is a sender, an addressee and a body, and a shown one takes three rows even when
// its body is short: the first starts at row 13, the second at 16. In the case with two MESS
// fields, "second" must also blank out the rest of the longer "first field". In the last case the
// NUL is added as a counted string, because a literal would end there, and it reads back from the
// screen as a space.
INSTANTIATE_TEST_SUITE_P(
    Panel, MessageRowsTest,
    testing::Values(
        RowsCase{"to all and to the local user",
                 {"MESS=3", "ANN", "ALL", Body("Hello all"), "ANN", "BOB", Body("Hello Bob"), "ANN",
                  "CARL", Body("Hello Carl")},
                 {"Hello all", "", "", "Hello Bob", "", "", ""}},
        RowsCase{"a blank message to all uses no rows",
                 {"MESS=2", "ANN", "ALL", kBlank, "ANN", "BOB", Body("Your move")},
                 {"Your move", "", ""}},
        RowsCase{"an addressee padded with spaces is still all or the local user",
                 {"MESS=2", "ANN", "ALL  ", Body("to all"), "ANN", "BOB   ", Body("to Bob")},
                 {"to all", "", "", "to Bob", "", ""}},
        RowsCase{"all in lower case is somebody else",
                 {"MESS=2", "ANN", "all", Body("not shown"), "ANN", "BOB", Body("shown")},
                 {"shown", ""}},
        RowsCase{"the body is trimmed before it is cut into rows",
                 {"MESS=1", "ANN", "ALL", Body("", "second line", "third line")},
                 {"second line", "third line", ""}},
        RowsCase{"rows two and three lose their leading spaces",
                 {"MESS=1", "ANN", "ALL", Body("  first", "    second", "      third")},
                 {"first", "second", "third"}},
        RowsCase{"a long body shows its last 40 characters",
                 {"MESS=1", "ANN", "ALL", kLong},
                 {std::string(40, 'A'), std::string(40, 'B'), std::string(30, 'C') + "DDDDDDDDDD"}},
        RowsCase{
            "each MESS field starts again at row 13",
            {"MESS=1", "ANN", "ALL", Body("first field"), "MESS=1", "ANN", "BOB", Body("second")},
            {"second     ", ""}},
        RowsCase{"a count larger than the fields shows what is there",
                 {"MESS=30000", "ANN", "ALL", Body("only one"), "ANN", "BOB"},
                 {"only one", "", "", ""}},
        RowsCase{
            "bytes 128 to 255 and NUL are characters",
            {"MESS=1", "ANN", "ALL", std::string("\x80\xe1\xfe", 3) + std::string(1, '\0') + "x"},
            {std::string("\x80\xe1\xfe", 3) + " x"}}),
    test_support::NameFromWhat());

TEST_F(MessagePanelTest, TitleAndMoveCount) {
  struct Case {
    std::string mode, title;
  };
  for (const Case& c : {Case{"M", "  M O V E"}, Case{"R", "R E S U L T"}, Case{"P", "P R O M P T"},
                        Case{"X", ""}}) {
    // The title follows this letter and not the "M" that ends the head: the head is the same in
    // all four cases, yet the titles differ.
    ModeLetter = c.mode;
    const platform::Page page = Shown(Joined(kHead + Fields{"MESS=0"}));
    EXPECT_EQ(TextAt(page, 9, 11, 21), Padded(c.title, 11)) << c.mode;
    // Column 13 is the first one that holds a letter in all three titles, as "  M O V E" begins
    // with two spaces. The unknown mode has no letter there whose ink could be checked.
    if (!c.title.empty()) {
      EXPECT_EQ(test_support::CellInk(page, 9, 13), kLightGreen);
    }
    EXPECT_EQ(TextAt(page, 11, 9, 26), "Previous Moves 17 ");
    EXPECT_EQ(test_support::CellInk(page, 11, 9), kLightGreen);
    // The label "Previous Moves " is 15 characters from column 9, so column 24 is the first digit
    // of the count, which is white beside the green label.
    EXPECT_EQ(test_support::CellInk(page, 11, 24), kWhite);
    EXPECT_EQ(TextAt(page, 21, 8, 33), "Press <ENTER> To Continue.");
    EXPECT_EQ(test_support::CellInk(page, 21, 8), kWhite);
  }
}

TEST_F(MessagePanelTest, MessagesBeyondTheLastRowAreWrittenOnIt) {
  // Ten messages to all: the fourth fills rows 22 to 24; from the fifth on every row is row 25,
  // as the text screen keeps the cursor there, so the last line written stays.
  Fields messages = {"MESS=10"};
  // Message k would start at row 13 + 3 * (k - 1): the third covers rows 19 to 21 and the fourth
  // starts at 22. The number in each line tells which message was written last on a row.
  for (int k = 1; k <= 10; ++k) {
    const std::string n = std::to_string(k);
    messages = messages + Fields{"ANN", "ALL", Body("one " + n, "two " + n, "three " + n)};
  }
  const platform::Page page = Shown(Joined(kHead + messages));
  EXPECT_EQ(TextAt(page, 22, 8, 47), Padded("one 4"));
  EXPECT_EQ(TextAt(page, 24, 8, 47), Padded("three 4"));
  EXPECT_EQ(TextAt(page, 25, 8, 47), Padded("three 10"));
  // Row 21 is also the third row of message 3, so the prompt has to be written after the messages
  // to replace "three 3".
  EXPECT_EQ(TextAt(page, 21, 8, 40), Padded("Press <ENTER> To Continue.", 33));
}

TEST_F(MessagePanelTest, EnterPutsTheScreenBack) {
  Shown(Joined(kHead + Fields{"MESS=1", "ANN", "ALL", Body("hello")}));
  // 100 means the panel returned to its caller and did not end the program.
  EXPECT_EQ(status_, 100);
  EXPECT_TRUE(test_support::PagesEqual(before_, test_support::LivePage()));
}

TEST_F(MessagePanelTest, OtherKeysAreIgnoredAndEscWritesTheCancelRecord) {
  const std::string shot = test_support::ShotPath("panel");
  // The three keys before Esc must leave the panel waiting; if one of them closed it, Esc would
  // never be read and no cancel record written.
  session_ =
      std::make_unique<test_support::HeadlessSession>("key x\nkey Space\nkey Left\nkey Esc\n");
  SetUpScreen();
  before_ = test_support::PageSnapshot();
  Receive(Joined(kHead + Fields{"MESS=0"}));
  EXPECT_EQ(test_support::RunUntilExit([] { ShowMessagePanel(); }), 0);
  // The record is 1526 bytes long, blank except for the "C" in the last one.
  EXPECT_EQ(test_support::ReadWholeFile(play_ / "DREX/DREX-OUT.DAT"), std::string(1525, ' ') + "C");
  EXPECT_TRUE(test_support::PagesEqual(before_, test_support::LivePage()));
}

TEST_F(MessagePanelTest, TheSenderIsTheLastSlotWithTheSendersName) {
  struct Case {
    const char* sender;
    std::vector<std::string> names;
    // 0 when no slot has the name; the comparison minds case, so "bob" does not find BOB.
    int slot;
  };
  for (const Case& c :
       {Case{"BOB", {"ANN", "BOB", "CARL", ""}, 2}, Case{"BOB", {"BOB   ", "ANN", "BOB", ""}, 3},
        Case{"DORA", {"ANN", "BOB", "CARL", ""}, 0}, Case{"bob", {"ANN", "BOB", "", ""}, 0}}) {
    // The list counts from 0 and the slots from 1. All four slots are set each time, so no name is
    // left over from the case before.
    for (int s = 1; s <= 4; ++s) PlayerTable.name[static_cast<std::size_t>(s)] = c.names[s - 1];
    InRecord.Set(kInSenderName, c.sender);
    EXPECT_EQ(SenderSlot(), c.slot) << c.sender;
  }
}

}  // namespace
