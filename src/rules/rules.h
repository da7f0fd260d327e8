#pragma once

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
