// The host's reading of a game text against the game's own: for every shape of text, hostile
// ones included, the host names the same mode letter, players and piece count as a mail run of
// the game that restores it onto the board screen.

#include "host/game_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board_screen.h"
#include "exchange/game_restore.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "mail/board_restore.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/text_fixture.h"

namespace {

using incoming_test::BoardFields;
using incoming_test::Joined;
using incoming_test::operator+;
using Fields = std::vector<std::string>;

const Fields kHead = {"ORIGIN", "HOST", "21-12-26", "10.11.12.4711", "3", "P", "MESS=0"};

struct Case {
  const char* what;
  std::string text;
  // What both must say, written out by hand.
  std::string mode;
  std::vector<std::string> players;
  int pieces;
};

// Full-board cells: every cell of slot 1 + k % 4.
Fields FullBoard() {
  Fields cells = BoardFields({});
  for (int k = 1; k <= 80; ++k) {
    cells[static_cast<std::size_t>(k - 1)] = std::string(1, static_cast<char>('1' + k % 4));
  }
  cells[0] = "GAME=" + cells[0];
  return cells;
}

std::vector<Case> Cases() {
  const Fields two = {"PLAY=2", "ANN", "Y", "BOB", "Y"};
  return {
      {"a plain game of two",
       Joined(kHead + two + BoardFields({{8, 1, '1'}}) + Fields{"STOP"}),
       "P",
       {"ANN", "BOB"},
       1},
      {"two GAME sections: the pieces of both are dropped",
       Joined(kHead + two + BoardFields({{8, 1, '1'}, {8, 2, '2'}}) + BoardFields({{8, 3, '1'}}) +
              Fields{"STOP"}),
       "P",
       {"ANN", "BOB"},
       3},
      {"a body holding GAME= starts a second section",
       Joined(Fields{"GAME=0", "0", "MSG GAME=4"} + Fields(77, "0") + Fields{"1"}),
       "",
       {},
       2},
      {"a full board and a second section that finds no room",
       Joined(kHead + two + FullBoard() + BoardFields({{8, 1, '3'}})),
       "P",
       {"ANN", "BOB"},
       80},
      {"only single digits 1 to 4 are pieces",
       Joined(kHead + two + BoardFields({{8, 1, '5'}, {8, 2, '4'}}) + Fields{"12", " 1", "1 "}),
       "P",
       {"ANN", "BOB"},
       1},
      {"a second PLAY field replaces the players",
       Joined(kHead + Fields{"PLAY=3", "ANN", "Y", "BOB", "Y", "CARL", "Y", "PLAY=2", "DORA", "N",
                             "EVE", "Y"}),
       "P",
       {"DORA", "EVE"},
       0},
      {"a count beyond four fills four slots",
       Joined(kHead + Fields{"PLAY=9", "A", "Y", "B", "Y", "C", "Y", "D", "Y", "E", "Y"}),
       "P",
       {"A", "B", "C", "D"},
       0},
      {"a name beyond the end of the text is empty and left out",
       Joined(kHead + Fields{"PLAY=3", "ANN", "Y", "BOB"}),
       "P",
       {"ANN", "BOB"},
       0},
      {"the mode letter is the field before the first MESS field",
       Joined(Fields{"A", "B", "C", "D", "7", "M", "MESS=1", "Q", "MESS=2"}),
       "M",
       {},
       0},
      {"MESS alone is not a MESS field",
       Joined(Fields{"A", "X", "MESS", "Y", "MESSAGE"}),
       "Y",
       {},
       0},
      {"fields beyond the 1000th are not read",
       Joined(Fields(995, "x") + Fields{"PLAY=1", "ANN", "Y", "GAME=1"}),
       "",
       {},
       0},
      {"a text longer than the text field is read as the field holds it",
       Joined(kHead + two + Fields{std::string(1500, 'x'), "PLAY=1", "CARL", "Y"}),
       "P",
       {"ANN", "BOB"},
       0},
      {"a GAME keyword in the move count's field: the count is read after the restore",
       Joined(Fields{"A", "B", "C", "D", "GAME=17"} + Fields(79, "0")),
       "",
       {},
       0},
      {"an empty text", "", "", {}, 0},
  };
}

// The game's own steps of a mail run, in its order, on the board screen.
class GameTextTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    session_ = std::make_unique<test_support::HeadlessSession>("");
    SetUpScreen();
  }
  static void RestoreAsTheGameDoes(const std::string& text) {
    InRecord.Set(kInText, text);
    SplitMessageText();
    GameDate = std::string(MessageLine(kGameDateField));
    GameIdentIn = std::string(MessageLine(kGameIdentField));
    ReadModeLetter();
    RestorePlayers();
    RestoreBoard();
  }
  static std::vector<std::string> GamePlayers() {
    std::vector<std::string> players;
    for (std::size_t s = 1; s <= 4; ++s) {
      const std::string name = RightTrimmed(PlayerTable.name[s]);
      if (!name.empty()) players.push_back(name);
    }
    return players;
  }
  test_support::PlayDirectory play_;
  std::unique_ptr<test_support::HeadlessSession> session_;
};

TEST_F(GameTextTest, TheHostReadsEveryTextAsTheGameRestoresIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const drex_host::GameTextSummary host = drex_host::SummariseGameText(c.text);
    ResetSharedState();
    RestoreAsTheGameDoes(c.text);

    EXPECT_EQ(ModeLetter, c.mode);
    EXPECT_EQ(GamePlayers(), c.players);
    EXPECT_EQ(PieceCount, c.pieces);

    EXPECT_EQ(host.modeLetter, ModeLetter);
    EXPECT_EQ(host.players, GamePlayers());
    EXPECT_EQ(host.pieceCount, PieceCount);
    EXPECT_EQ(host.date, GameDate);
    EXPECT_EQ(host.ident, GameIdentIn);
    // The count the composer goes on from, after the board restore.
    EXPECT_EQ(host.moveCount, DecimalValue(MessageLine(kMoveCountField)));
  }
}

TEST_F(GameTextTest, ReadingATextLeavesTheGamesStateAsItWas) {
  RestoreAsTheGameDoes(
      Joined(kHead + Fields{"PLAY=2", "ANN", "Y", "BOB", "Y"} + BoardFields({{8, 1, '1'}})));
  const BoardRows board = Board;
  const PlayerSlots players = PlayerTable;
  const std::vector<std::string> lines = MessageLines;
  drex_host::SummariseGameText(Joined(Fields{"PLAY=1", "EVE", "Y"} + BoardFields({{8, 9, '2'}})));
  EXPECT_EQ(Board, board);
  EXPECT_EQ(PlayerTable.name, players.name);
  EXPECT_EQ(MessageLines, lines);
  EXPECT_EQ(PieceCount, 1);
}

// What each addressee of a turn gets: the notes to all and to him, every other note's body as
// 120 spaces in its place; a field the game reads for anything else stays, whatever the text.
TEST(PrivateText, EachAddresseeKeepsOnlyHisNotes) {
  using incoming_test::Body;
  const std::string blank(120, ' ');
  const Fields head = {"ORIGIN", "ANN", "21-12-26", "10.11.12.4711", "3", "P", "MESS=3"};
  const Fields tail = Fields{"PLAY=3", "ANN", "Y", "BOB", "Y", "CAT", "Y"} +
                      BoardFields({{8, 1, '1'}}) + Fields{"LASTMOVE=1", "STOP"};
  const std::string all = Body("To all of you");
  const std::string to_bob = Body("Bob, watch column 4");
  const std::string to_cat = Body("Cat, I trust you");
  const auto text = [&](const std::string& bob, const std::string& cat) {
    return Joined(head + Fields{"ANN", "ALL", all, "ANN", "BOB", bob, "ANN", "CAT", cat} + tail);
  };
  struct PrivateCase {
    const char* what;
    std::string text;
    const char* addressee;
    std::string expected;
  };
  // A body that is also read as something else: the count of the second MESS field makes the
  // PLAY field a hidden body of a block to EVE, and the names after it blocks of their own.
  const std::string overlapping =
      Joined(Fields{"O", "ANN", "21-12-26", "10.11.12.4711", "3", "P", "MESS=1", "ANN", "BOB",
                    to_bob, "MESS=2", "X", "EVE", "PLAY=2", "ANN", "Y", "BOB", "Y"} +
             BoardFields({}) + Fields{"LASTMOVE=1", "STOP"});
  const PrivateCase cases[] = {
      {"BOB", text(to_bob, to_cat), "BOB", text(to_bob, blank)},
      {"CAT", text(to_bob, to_cat), "CAT", text(blank, to_cat)},
      {"a name padded as the panel reads it", text(to_bob, to_cat), "CAT   ", text(blank, to_cat)},
      {"a player who is not addressed at all", text(to_bob, to_cat), "EVE", text(blank, blank)},
      {"a padded addressee field",
       Joined(head + Fields{"ANN", "ALL  ", all, "ANN", "BOB  ", to_bob, "ANN", "CAT", to_cat} +
              tail),
       "BOB",
       Joined(head + Fields{"ANN", "ALL  ", all, "ANN", "BOB  ", to_bob, "ANN", "CAT", blank} +
              tail)},
      {"a field the game reads for its players", overlapping, "BOB", overlapping},
      {"a text cut short in a block", Joined(head + Fields{"ANN", "ALL", all, "ANN", "CAT"}), "BOB",
       Joined(head + Fields{"ANN", "ALL", all, "ANN", "CAT"})},
  };
  for (const PrivateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = drex_host::PrivateTextFor(c.text, c.addressee);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(got.size(), c.text.size());
  }
}

}  // namespace
