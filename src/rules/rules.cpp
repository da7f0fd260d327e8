#include "rules/rules.h"

#include "rules/game_state.h"

namespace {

bool OnBoard(int row, int column) {
  return row >= 1 && row <= kBoardRows && column >= 1 && column <= kBoardColumns;
}

char CellAt(const BoardRows& board, int row, int column) {
  return board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)];
}

// Counts and records the player's unbroken run from (row, column) in steps of (dr, dc); the
// first cell that is not the player's, or the edge, ends the half.
void ScanHalf(const BoardRows& board, int row, int column, int dr, int dc, char digit,
              WinLine& line) {
  while (OnBoard(row, column) && CellAt(board, row, column) == digit) {
    // A run can never exceed 10 cells, so the arrays (1..10) cannot overflow.
    line.count = line.count + 1;
    line.col[static_cast<std::size_t>(line.count)] = column;
    line.row[static_cast<std::size_t>(line.count)] = row;
    row += dr;
    column += dc;
  }
}

}  // namespace

int LandingRowOn(const BoardRows& board, int column) {
  // A column off the board (from a damaged mail game) counts as full rather than being read.
  if (column < 1 || column > kBoardColumns) return 0;
  int count = 0;
  for (int r = 1; r <= kBoardRows; ++r) {
    if (CellAt(board, r, column) != ' ') break;
    count = count + 1;
  }
  return count;
}

int FindLandingRow(int column) {
  return LandingRowOn(Board, column);
}

void PlacePiece(int row, int column, int player) {
  Board[row][static_cast<std::size_t>(column - 1)] = static_cast<char>('0' + player);
  PieceCount = PieceCount + 1;
}

int ScanForWin(const BoardRows& board, int row, int column, int player, WinLine& line) {
  const char digit = static_cast<char>('0' + player);
  line.count = 0;

  // Vertical: only downward, the new piece is the top of its column.
  ScanHalf(board, row, column, 1, 0, digit, line);
  if (line.count > 3) return kWon;

  // Horizontal: leftward from the piece, then rightward from its neighbour.
  line.count = 0;
  ScanHalf(board, row, column, 0, -1, digit, line);
  ScanHalf(board, row, column + 1, 0, 1, digit, line);
  if (line.count > 3) return kWon;

  // Falling diagonal: up-left from the piece, then down-right.
  line.count = 0;
  ScanHalf(board, row, column, -1, -1, digit, line);
  ScanHalf(board, row + 1, column + 1, 1, 1, digit, line);
  if (line.count > 3) return kWon;

  // Rising diagonal: up-right from the piece, then down-left.
  line.count = 0;
  ScanHalf(board, row, column, -1, 1, digit, line);
  ScanHalf(board, row + 1, column - 1, 1, -1, digit, line);
  return line.count > 3 ? kWon : kNoWin;
}

void CheckWin(int row, int column, int player) {
  // The shared arrays go in as they are: the scan writes only the entries it visits.
  WinLine line{WinCount, WinCol, WinRow};
  WinFlag = ScanForWin(Board, row, column, player, line);
  WinCount = line.count;
  WinCol = line.col;
  WinRow = line.row;
}
