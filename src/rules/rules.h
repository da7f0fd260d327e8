#pragma once

#include <array>

#include "rules/game_state.h"

// The four-in-a-row rules over `Board`; they know nothing of the screen.

// The row in which a piece dropped into the column comes to rest (8 for an empty column), or 0
// when the column is full.
int FindLandingRow(int column);

// Writes the player's digit into the cell and counts the piece.
void PlacePiece(int row, int column, int player);

// The scan around the piece just placed at (row, column): sets WinFlag, WinCount, WinCol and
// WinRow. Lines are examined vertical, horizontal, falling diagonal, rising diagonal; the first
// that reaches four ends the scan.
void CheckWin(int row, int column, int player);

// The same rules on a board of the caller's, touching no shared state, so that the host judges a
// mail turn by them: FindLandingRow and CheckWin are these on `Board`.

// FindLandingRow on `board`.
int LandingRowOn(const BoardRows& board, int column);

// The cells a scan recorded, entries 1..count, as WinCount, WinCol and WinRow hold them.
struct WinLine {
  int count = 0;
  std::array<int, kBoardColumns + 1> col{};
  std::array<int, kBoardColumns + 1> row{};
};

// CheckWin's scan on `board`: kWon or kNoWin, and the cells it recorded in `line`. Only the
// entries the scan visits are written; the rest stay as the caller gave them, as in the shared
// arrays.
int ScanForWin(const BoardRows& board, int row, int column, int player, WinLine& line);
