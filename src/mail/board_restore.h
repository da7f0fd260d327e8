#pragma once

// The board of an incoming game rebuilt on the board screen.

// Drops every piece of every GAME section into its column (RestoreBoardInto on the shared
// board), each seen falling from row 1, and counts them in PieceCount.
void RestoreBoard();

// A small black ring on the top piece of the column named by the first LASTMOVE field.
void MarkLastMove();
