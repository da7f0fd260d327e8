// Rebuilding a mail game from its fields: mode letter, players, the local user's slot, the
// board with its pieces, and the ring on the last move.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "board/player_panel.h"
#include "exchange/game_restore.h"
#include "exchange/incoming_state.h"
#include "mail/board_restore.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/text_fixture.h"

namespace {

using incoming_test::BoardFields;
using incoming_test::Body;
using incoming_test::Joined;
using incoming_test::Piece;
using incoming_test::Receive;
using incoming_test::operator+;
using Fields = std::vector<std::string>;

// Five fields that open a text. In the cases that use it, whatever is appended starts at field 6.
const Fields kHead = {"ORIGIN", "HOST", "21-12-26", "10.11.12.4711", "3"};

// The brackets make padding visible: a slot of 25 spaces and an empty one would otherwise look
// alike in a failure.
std::string Names() {
  std::string names;
  for (int s = 1; s <= 4; ++s) names += "[" + PlayerTable.name[static_cast<std::size_t>(s)] + "]";
  return names;
}

class RestoreTest : public test_support::GameTest {};

TEST_F(RestoreTest, ModeLetterIsTheFieldBeforeTheFirstMessField) {
  struct Case {
    Fields fields;
    std::string mode;
  };
  // Only the first MESS field counts: in the first case M stands before MESS=2, and the R before
  // MESS=1 is ignored.
  const std::vector<Case> cases = {
      {kHead + Fields{"M", "MESS=2", "ANN", "ALL", "x", "R", "MESS=1"}, "M"},
      // "MESS" alone is not a MESS field; a body beginning with MESS is.
      {kHead + Fields{"P", "MESS", "Q", "MESSAGE"}, "Q"},
      {Fields{"MESS=2"}, ""},  // field 0 is empty
      {kHead + Fields{"P"}, "unchanged"},
  };
  for (const Case& c : cases) {
    // A marker that no text supplies, which tells a mode letter left alone, when there is no MESS
    // field, from one set to the empty field 0.
    ModeLetter = "unchanged";
    Receive(Joined(c.fields));
    ReadModeLetter();
    EXPECT_EQ(ModeLetter, c.mode) << Joined(c.fields);
  }
}

TEST_F(RestoreTest, PlayFieldsFillTheSlots) {
  struct Case {
    const char* what;
    Fields fields;
    std::string names;
    std::array<int, 5> taking_part;
    std::array<std::string, 5> answered;
  };
  const std::string blank(25, ' ');
  // Index 0 of both arrays is unused, as slots run from 1 to 4. In the second case the later
  // PLAY=2 blanks the name of slot 3 and takes it out of the game, but its answer stays at the Y
  // read under PLAY=3. In the last case slot 3 takes part with an empty name, because the count
  // alone decides who takes part.
  const std::vector<Case> cases = {
      {"names are kept as they stand, not padded",
       Fields{"PLAY=2", "ANN", "Y", "BOB SMITH", "N"},
       "[ANN][BOB SMITH][" + blank + "][" + blank + "]",
       {0, 1, 1, 0, 0},
       {"", "Y", "N", "N", "N"}},
      {"a second PLAY field replaces the whole table",
       Fields{"PLAY=3", "ANN", "Y", "BOB", "Y", "CARL", "Y", "x", "PLAY=2", "DORA", "N", "EVE",
              "Y"},
       "[DORA][EVE][" + blank + "][" + blank + "]",
       {0, 1, 1, 0, 0},
       {"", "N", "Y", "Y", "N"}},
      {"digits 0 and 2 are two players",
       Fields{"PLAY=02", "ANN", "Y", "BOB", "Y"},
       "[ANN][BOB][" + blank + "][" + blank + "]",
       {0, 1, 1, 0, 0},
       {"", "Y", "Y", "N", "N"}},
      {"a count beyond four fills the four slots",
       Fields{"PLAY=9", "A", "Y", "B", "Y", "C", "Y", "D", "Y", "E", "Y"},
       "[A][B][C][D]",
       {0, 1, 1, 1, 1},
       {"", "Y", "Y", "Y", "Y"}},
      {"fields beyond the end read as empty",
       Fields{"PLAY=3", "ANN", "Y", "BOB"},
       "[ANN][BOB][][" + blank + "]",
       {0, 1, 1, 1, 0},
       {"", "Y", "", "", "N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAllState();
    // Blank names and N answers are the starting state, so a slot that RestorePlayers leaves alone
    // shows up in the comparison as 25 spaces or N.
    for (int s = 1; s <= 4; ++s) PlayerTable.name[static_cast<std::size_t>(s)] = blank;
    for (int s = 1; s <= 4; ++s) PlayerTable.answered[static_cast<std::size_t>(s)] = "N";
    Receive(Joined(c.fields));
    RestorePlayers();
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(PlayerTable.takingPart, c.taking_part);
    EXPECT_EQ(PlayerTable.answered, c.answered);
  }
}

// The local user from the configuration's first "A" record, or nobody without one.
class LocalPlayerTest : public test_support::GameTest {
 protected:
  // Makes the whole configuration one 80-character record, its type letter A directly followed by
  // the name and then spaces.
  void WriteLocalUser(const std::string& name) {
    std::string record = "A" + name;
    record.resize(80, ' ');
    test_support::WriteWholeFile(play_ / "DREX/DREX-CFG.DAT", record);
  }
  // Slots past the end of the list get 25 spaces, so a short list leaves no names over from the
  // case before.
  void Players(const Fields& names) {
    for (int s = 1; s <= 4; ++s) {
      const std::size_t i = static_cast<std::size_t>(s);
      PlayerTable.name[i] =
          s <= static_cast<int>(names.size()) ? names[i - 1] : std::string(25, ' ');
    }
  }
  test_support::PlayDirectory play_;
};

TEST_F(LocalPlayerTest, FindsTheSlotAndCountsThePlayers) {
  struct Case {
    const char* what;
    std::string local;  // "" for no local-user record
    Fields names;
    int current, count;
  };
  // The search runs on after a match, so BOB in slots 1 and 3 gives slot 3. The count does not
  // require the slots below to be filled: ANN, an empty name and CARL count as 3.
  const std::vector<Case> cases = {
      {"slot 3 of 3", "CARL", {"ANN", "BOB", "CARL"}, 3, 3},
      {"slot 1 of 2, trailing spaces ignored", "ANN", {"ANN   ", "BOB"}, 1, 2},
      {"capitals matter", "ann", {"ANN", "BOB"}, 0, 2},
      {"a later slot with the same name wins", "BOB", {"BOB", "ANN", "BOB"}, 3, 3},
      {"the count is the highest named slot", "ANN", {"ANN", "", "CARL"}, 1, 3},
      // Without a local user nobody is the mover: the empty slots 3 and 4 match nothing.
      {"no local-user record matches no empty slot", "", {"ANN", "BOB"}, 0, 2},
      {"a blank local user matches no empty slot", "     ", {"ANN", "BOB", "CARL"}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero means that nobody is the mover. It is set again for each case so that a slot found
    // earlier cannot pass for a result.
    CurrentPlayer = 0;
    if (c.local.empty()) {
      // The file exists but is empty, so there is no record to find.
      test_support::WriteWholeFile(play_ / "DREX/DREX-CFG.DAT", "");
    } else {
      WriteLocalUser(c.local);
    }
    Players(c.names);
    FindLocalPlayer();
    EXPECT_EQ(CurrentPlayer, c.current);
    EXPECT_EQ(PlayerCount, c.count);
    EXPECT_EQ(PlayerCountText, std::to_string(c.count));
  }
}

// The board screen is drawn, so the pieces fill real holes.
class BoardRestoreTest : public test_support::GameTest {
 protected:
  // The session comes before SetUpScreen because the board is drawn into its page. The slot
  // colours are set before any piece is restored, since pieces are drawn in them.
  void SetUp() override {
    GameTest::SetUp();
    session_ = std::make_unique<test_support::HeadlessSession>("");
    SetUpScreen();
    for (int s = 1; s <= 4; ++s) PlayerTable.colour[static_cast<std::size_t>(s)] = kSlotColour[s];
  }
  static int CellColour(int row, int column) { return test_support::CellColour(row, column); }
  // Joins rows 1 to 8 from the top down, each closed by a bar, so one comparison covers the whole
  // board.
  static std::string Rows() {
    std::string rows;
    for (int r = 1; r <= 8; ++r) rows += Board[static_cast<std::size_t>(r)] + "|";
    return rows;
  }
  // The first entry is a filler, so a slot number from 1 to 4 can be used directly as the index.
  static constexpr int kSlotColour[5] = {0, kLightRed, kYellow, kLightGreen, kLightCyan};
  test_support::PlayDirectory play_;
  std::unique_ptr<test_support::HeadlessSession> session_;
};

TEST_F(BoardRestoreTest, PiecesFallToTheLowestFreeRowOfTheirColumn) {
  // Row 8: slot 1 in column 1, slot 2 in column 10; a piece of slot 3 floats in row 2 of
  // column 5 and one of slot 4 sits on slot 1's piece in column 1.
  Receive(Joined(kHead + Fields{"P", "MESS=0", "PLAY=0"} +
                 BoardFields({{8, 1, '1'}, {8, 10, '2'}, {2, 5, '3'}, {7, 1, '4'}}) +
                 Fields{"LASTMOVE=5", "STOP"}));
  RestoreBoard();
  EXPECT_EQ(PieceCount, 4);
  // Rows 1 to 6 are blank. The piece sent in row 2 of column 5 now lies in row 8, while the 4 in
  // column 1 stays in row 7 because the 1 is beneath it.
  EXPECT_EQ(Rows(),
            "          |          |          |          |          |          |"
            "4         |1   3    2|");
  EXPECT_EQ(CellColour(8, 1), kLightRed);
  EXPECT_EQ(CellColour(7, 1), kLightCyan);
  EXPECT_EQ(CellColour(8, 5), kLightGreen);
  EXPECT_EQ(CellColour(2, 5), kBlack);  // the fall leaves nothing behind
  EXPECT_EQ(CellColour(8, 10), kYellow);
  EXPECT_EQ(CellColour(7, 10), kBlack);
}

TEST_F(BoardRestoreTest, OnlySingleDigitsOneToFourArePieces) {
  Fields cells = BoardFields({});
  // Cells 71..80 are row 8: columns 1..10.
  const Fields odd = {"5", "12", "", " 1", "x", "0", "1 ", "4", "1", std::string("1\0", 2)};
  // Index 70 is cell 71, since the vector counts from 0 and the cells from 1. Only the plain "4"
  // and "1" at columns 8 and 9 become pieces; the last entry is a 1 followed by a NUL, two
  // characters, and is refused.
  for (std::size_t k = 0; k < odd.size(); ++k) cells[70 + k] = odd[k];
  Receive(Joined(cells));
  RestoreBoard();
  EXPECT_EQ(PieceCount, 2);
  EXPECT_EQ(Board[8], "       41 ");
}

TEST_F(BoardRestoreTest, AFullBoardCountsEightyAndExtraPiecesFindNoRoom) {
  Fields cells = BoardFields({});
  // Fills the cells with the digits 1 to 4 in turn: k = 1 gives 2, k = 4 gives 1. Cells 1 to 10
  // are therefore 2341234123, the top row checked below.
  for (int k = 1; k <= 80; ++k)
    cells[static_cast<std::size_t>(k - 1)] = std::string(1, static_cast<char>('1' + k % 4));
  // The loop overwrote the first field whole, so the keyword that opens a board section is put
  // back in front of its cell.
  cells[0] = "GAME=" + cells[0];
  // A second board section: its pieces find every column full.
  Receive(Joined(cells + BoardFields({{8, 1, '3'}})));
  RestoreBoard();
  // The extra piece for column 1 is neither placed nor counted, or the count would be 81.
  EXPECT_EQ(PieceCount, 80);
  EXPECT_EQ(Board[1], "2341234123");
}

TEST_F(BoardRestoreTest, ABodyHoldingGameStartsASecondSectionAndTheColumnCarriesOver) {
  // The first section's cells are fields 1 to 80; the body "MSG GAME=4" (field 3) is one of
  // them, no piece, and then starts a second section, fields 3 to 82: its cell 1 is "4", its
  // cell 79 (row 8, column 9) is field 81, and field 82 lies beyond the text, empty.
  Receive(Joined(Fields{"GAME=0", "0", "MSG GAME=4"} + Fields(77, "0") + Fields{"1"}));
  RestoreBoard();
  EXPECT_EQ(PieceCount, 2);
  EXPECT_EQ(Board[8], "4       1 ");
  // Reading the section also changes the stored field: what was "MSG GAME=4" now holds just the
  // cell.
  EXPECT_EQ(MessageLines[3], "4");
}

TEST_F(BoardRestoreTest, TheLastMoveIsRingedOnTheTopPieceOfItsColumn) {
  struct Case {
    const char* what;
    Fields tail;
    bool ringed;
  };
  // The first field holding the keyword settles the matter even if its column cannot be ringed.
  // For "BODY LASTMOVE=" the number is read after nine characters, from "MOVE=", which gives 0 and
  // so no ring.
  const std::vector<Case> cases = {
      {"column 3", {"LASTMOVE=3", "STOP"}, true},
      {"the first LASTMOVE field wins", {"LASTMOVE=3", "LASTMOVE=4"}, true},
      {"column 0", {"LASTMOVE=0"}, false},
      {"column 11, beyond the board", {"LASTMOVE=11"}, false},
      {"a column without pieces", {"LASTMOVE=9"}, false},
      {"a first LASTMOVE on a column without pieces stands", {"LASTMOVE=9", "LASTMOVE=3"}, false},
      {"no LASTMOVE field", {"STOP"}, false},
      {"a body holding LASTMOVE= wins over the real one", {"BODY LASTMOVE=", "LASTMOVE=3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAllState();
    // The new session is constructed before the assignment destroys the old one, so the two
    // overlap for a moment.
    session_ = std::make_unique<test_support::HeadlessSession>("");
    SetUpScreen();
    for (int s = 1; s <= 4; ++s) PlayerTable.colour[static_cast<std::size_t>(s)] = kSlotColour[s];
    Receive(Joined(BoardFields({{8, 3, '1'}, {7, 3, '2'}, {8, 4, '1'}}) + c.tail));
    RestoreBoard();
    // A copy of the page, taken after the pieces are drawn and before the ring, so that any
    // difference found later comes from MarkLastMove.
    const platform::Page before = test_support::PageSnapshot();
    MarkLastMove();
    // Column 3 holds pieces in rows 8 and 7, so its top piece is in row 7. It belongs to slot 2,
    // whose colour is yellow.
    const auto [x, y] = CellCentre(7, 3);
    const platform::Page& after = test_support::LivePage();
    if (c.ringed) {
      EXPECT_EQ(test_support::PixelOf(after, x, y), kYellow);
      // On the centre line the ring is black 3 pixels to either side, with the piece's yellow
      // still at the centre and at 4 pixels to the right.
      EXPECT_EQ(test_support::PixelOf(after, x + 3, y), kBlack);
      EXPECT_EQ(test_support::PixelOf(after, x - 3, y), kBlack);
      EXPECT_EQ(test_support::PixelOf(after, x + 4, y), kYellow);
      // One ring only: every pixel away from that piece is as it was.
      for (int py = 0; py < 350; ++py) {
        for (int px = 0; px < 640; ++px) {
          // Leaves out a box 4 pixels to each side of the centre and 3 above and below, where the
          // ring may differ. The rest of the 640 by 350 page is compared one pixel at a time.
          if (std::abs(px - x) <= 4 && std::abs(py - y) <= 3) continue;
          ASSERT_EQ(test_support::PixelOf(after, px, py), test_support::PixelOf(before, px, py))
              << "x " << px << " y " << py;
        }
      }
    } else {
      // Without a column to ring, nothing at all may be drawn, so the whole page is compared.
      EXPECT_TRUE(test_support::PagesEqual(before, after));
    }
  }
}

}  // namespace
