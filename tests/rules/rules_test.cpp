/*
 * Checks the board rules through the globals they share: a test draws a position into Board, calls
 * FindLandingRow, PlacePiece or CheckWin, and reads the outcome back from the return value or from
 * PieceCount, WinFlag, WinCount, WinCol and WinRow. The fixture resets that state around each
 * test, so cases can run in any order. The two tables cover landing rows and win lines, and the
 * last two tests cover placing a piece and the win on a full board.
 */
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"

namespace {

// A board drawn as up to 8 strings of up to 10 cells, row 1 first; rows left out or cut short
// are empty cells, so every row the rules read has its 10 cells.
using Rows = std::vector<std::string>;
using Cells = std::vector<std::pair<int, int>>;  // (column, row) in visiting order

// Rows left out are not written, so they keep what the fixture's reset put in Board. A failed
// ASSERT here returns only from this helper; the calling test is marked as failed but runs on.
void LoadBoard(const Rows& rows) {
  ASSERT_LE(rows.size(), 8u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Must come before the padding: 10 minus a longer size would wrap around as an unsigned
    // number.
    ASSERT_LE(rows[r].size(), 10u) << "row " << r + 1;
    // Board counts rows from 1, so r = 7 fills Board[8], the bottom row; "" becomes ten spaces.
    Board[r + 1] = rows[r] + std::string(10 - rows[r].size(), ' ');
  }
}

const Rows kEmpty = {"          ", "          ", "          ", "          ",
                     "          ", "          ", "          ", "          "};

struct LandingCase {
  const char* what;
  Rows rows;
  int column;
  // 8 is the bottom row; 0 means that the column has no room or is not on the board.
  int landing_row;
};

class LandingRowTest : public test_support::GameTestWithParam<LandingCase> {};

TEST_P(LandingRowTest, FindsTheRowAboveTheTopPiece) {
  LoadBoard(GetParam().rows);
  EXPECT_EQ(FindLandingRow(GetParam().column), GetParam().landing_row);
}

// The case with holes expects 0 although rows 2 to 8 of column 10 are empty: the topmost piece
// decides, not the lowest free cell.
INSTANTIATE_TEST_SUITE_P(
    Rules, LandingRowTest,
    testing::Values(LandingCase{"empty column", kEmpty, 3, 8},
                    LandingCase{"one piece", {"", "", "", "", "", "", "", "  1       "}, 3, 7},
                    LandingCase{"full column",
                                {"1         ", "2         ", "1         ", "2         ",
                                 "1         ", "2         ", "1         ", "2         "},
                                1,
                                0},
                    LandingCase{"row 1 filled, holes below",
                                {"         3", "          ", "          ", "          ",
                                 "          ", "          ", "          ", "          "},
                                10,
                                0},
                    LandingCase{"off the board", kEmpty, 11, 0}),
    test_support::NameFromWhat());

struct WinCase {
  const char* what;
  Rows rows;  // the board after the piece was placed
  // Row comes first here, as in CheckWin's arguments, while Cells holds the column first: a piece
  // at 8, 4 is recorded as {4, 8}.
  int row, column, player;
  int win_flag;
  // The order counts: the placed piece, then outwards along one side, then the other. From column
  // 4 of row 8 that gives columns 4, 3, 2, 1, then 5, 6, 7.
  Cells cells;  // recorded cells when the flag is 1
};

class CheckWinTest : public test_support::GameTestWithParam<WinCase> {};

TEST_P(CheckWinTest, ScansTheLinesThroughTheLastPiece) {
  const WinCase& c = GetParam();
  LoadBoard(c.rows);
  CheckWin(c.row, c.column, c.player);
  ASSERT_EQ(WinFlag, c.win_flag) << c.what;
  if (c.win_flag == 1) {
    // Stops the test on a wrong count, before the loop uses WinCount as its bound.
    ASSERT_EQ(WinCount, static_cast<int>(c.cells.size())) << c.what;
    Cells recorded;
    // The recorded cells start at index 1, not 0.
    for (int i = 1; i <= WinCount; ++i) recorded.emplace_back(WinCol[i], WinRow[i]);
    EXPECT_EQ(recorded, c.cells) << c.what;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, CheckWinTest, testing::Values(
    WinCase{"vertical four",
            {"", "", "", "", "    1     ", "    1     ", "    1     ", "    1     "},
            5, 5, 1, 1, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
    WinCase{"vertical broken by an opponent",
            {"", "", "", "", "    1     ", "    1     ", "    2     ", "    1     "},
            5, 5, 1, 0, {}},
    WinCase{"row 8 gap filled: seven in the visiting order",
            {"", "", "", "", "", "", "", "1111111   "},
            8, 4, 1, 1, {{4, 8}, {3, 8}, {2, 8}, {1, 8}, {5, 8}, {6, 8}, {7, 8}}},
    WinCase{"horizontal and diagonal at once: only the horizontal",
            {"", "", "", "", "   1      ", "  12      ", " 122      ", "1111      "},
            8, 1, 1, 1, {{1, 8}, {2, 8}, {3, 8}, {4, 8}}},
    WinCase{"falling diagonal",
            {"", "", "", "", "2         ", "12        ", "212       ", "1212      "},
            5, 1, 2, 1, {{1, 5}, {2, 6}, {3, 7}, {4, 8}}},
    WinCase{"rising diagonal through the middle",
            {"", "", "", "", "      3   ", "     3    ", "    3     ", "   3      "},
            6, 6, 3, 1, {{6, 6}, {7, 5}, {5, 7}, {4, 8}}},
    WinCase{"right edge, column 10",
            {"", "", "", "", "", "", "", "      4444"},
            8, 10, 4, 1, {{10, 8}, {9, 8}, {8, 8}, {7, 8}}},
    WinCase{"three only",
            {"", "", "", "", "", "", "", "111       "},
            8, 3, 1, 0, {}},
    WinCase{"four elsewhere, not through the piece",
            {"", "", "", "", "", "", "1         ", "2222      "},
            7, 1, 1, 0, {}},
    WinCase{"someone else's line does not count",
            {"", "", "", "", "", "", "", "22221     "},
            8, 5, 1, 0, {}}),
    test_support::NameFromWhat());
// clang-format on

using RulesTest = test_support::GameTest;

TEST_F(RulesTest, PlacePieceWritesTheDigitAndCounts) {
  LoadBoard(kEmpty);
  PlacePiece(8, 10, 3);
  PlacePiece(7, 10, 4);
  EXPECT_EQ(Board[8], "         3");
  EXPECT_EQ(Board[7], "         4");
  EXPECT_EQ(Board[8].size(), 10u);
  EXPECT_EQ(PieceCount, 2);
}

TEST_F(RulesTest, TheEightiethPieceThatCompletesALineIsAWin) {
  // 79 pieces without four in a line anywhere; the top-left cell is still free.
  const Rows before = {" 111211121", "1112111211", "1211121112", "2122212121",
                       "1112112121", "1112111211", "1211121112", "2122212221"};
  LoadBoard(before);
  // LoadBoard fills only Board, so the count has to be set to match the 79 pieces drawn.
  PieceCount = 79;
  // Column 1 is filled from row 2 down, which leaves row 1 as its only free cell.
  ASSERT_EQ(FindLandingRow(1), 1);
  PlacePiece(1, 1, 1);
  CheckWin(1, 1, 1);
  EXPECT_EQ(PieceCount, kBoardCells);
  EXPECT_EQ(WinFlag, 1);
  // The new piece joins the 1s in columns 2 to 4 of row 1; the 2 in column 5 ends the line at
  // four.
  EXPECT_EQ(WinCount, 4);
}

}  // namespace
