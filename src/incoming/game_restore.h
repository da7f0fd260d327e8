#pragma once

// Rebuilding a mail game from the fields of its incoming text: the mode letter, the players,
// the local user's slot and the board. Each step scans MessageLines 1..MessageLineCount and
// finds its section by keyword.

// ModeLetter = the field before the first MESS field; unchanged when there is none.
void ReadModeLetter();

// Every PLAY field, in order, empties the four slots and fills slots 1..n (at most 4) with the
// names and flags that follow it. Without one the slots stay as they are.
void RestorePlayers();

// CurrentPlayer = the last slot holding the local user's name (left as it is when none does);
// PlayerCount = the highest slot holding a name, and PlayerCountText the same in decimal.
void FindLocalPlayer();

// Drops every piece of every GAME section into its column, bottom row first, each seen falling
// from row 1, and counts them in PieceCount.
void RestoreBoard();

// A small black ring on the top piece of the column named by the first LASTMOVE field.
void MarkLastMove();
