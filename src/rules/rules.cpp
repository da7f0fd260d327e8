#include "rules/rules.h"

#include "rules/game_state.h"

namespace {

bool OnBoard(int row, int column) {
  return row >= 1 && row <= kBoardRows && column >= 1 && column <= kBoardColumns;
}

char CellAt(int row, int column) {
  return Board[row][static_cast<std::size_t>(column - 1)];
}

// Counts and records the player's unbroken run from (row, column) in steps of (dr, dc); the
// first cell that is not the player's, or the edge, ends the half.
void ScanHalf(int row, int column, int dr, int dc, char digit) {
  while (OnBoard(row, column) && CellAt(row, column) == digit) {
    // A run can never exceed 10 cells, so the arrays (1..10) cannot overflow.
    WinCount = WinCount + 1;
    WinCol[WinCount] = column;
    WinRow[WinCount] = row;
    row += dr;
    column += dc;
  }
}

bool LineWins() {
  if (WinCount > 3) {
    WinFlag = kWon;
    return true;
  }
  return false;
}

}  // namespace

int FindLandingRow(int column) {
  // A column off the board (from a damaged mail game) counts as full rather than being read.
  if (column < 1 || column > kBoardColumns) return 0;
  int count = 0;
  for (int r = 1; r <= kBoardRows; ++r) {
    if (CellAt(r, column) != ' ') break;
    count = count + 1;
  }
  return count;
}

void PlacePiece(int row, int column, int player) {
  Board[row][static_cast<std::size_t>(column - 1)] = static_cast<char>('0' + player);
  PieceCount = PieceCount + 1;
}

void CheckWin(int row, int column, int player) {
  const char digit = static_cast<char>('0' + player);
  WinFlag = kNoWin;
  WinCount = 0;

  // Vertical: only downward, the new piece is the top of its column.
  ScanHalf(row, column, 1, 0, digit);
  if (LineWins()) return;

  // Horizontal: leftward from the piece, then rightward from its neighbour.
  WinCount = 0;
  ScanHalf(row, column, 0, -1, digit);
  ScanHalf(row, column + 1, 0, 1, digit);
  if (LineWins()) return;

  // Falling diagonal: up-left from the piece, then down-right.
  WinCount = 0;
  ScanHalf(row, column, -1, -1, digit);
  ScanHalf(row + 1, column + 1, 1, 1, digit);
  if (LineWins()) return;

  // Rising diagonal: up-right from the piece, then down-left.
  WinCount = 0;
  ScanHalf(row, column, -1, 1, digit);
  ScanHalf(row + 1, column - 1, 1, -1, digit);
  LineWins();
}
