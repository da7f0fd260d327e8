#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/game_state.h"

// Rebuilding a mail game from the fields of its incoming text: the mode letter, the players,
// the local user's slot and the board. Each step scans fields 1..count and finds its section
// by keyword.
//
// The steps work on plain values (the fields as SplitFields cuts them, a player table, a board),
// so that the host reads a text exactly as the game does; the game's procedures below apply
// them to the shared state.

// The field before the first MESS field; `unchanged` when there is none.
std::string ModeLetterIn(const std::vector<std::string>& lines, int count,
                         std::string_view unchanged);

// Every PLAY field, in order, empties the four slots and fills slots 1..n (at most 4) with the
// names and flags that follow it. Without one the slots stay as they are.
void RestorePlayersInto(const std::vector<std::string>& lines, int count, PlayerSlots& players);

// A piece the board restore dropped: it lands in `row` of `column`, `owner` its slot.
struct RestoredPiece {
  int column = 0;
  int row = 0;
  int owner = 0;
};

// Drops every piece of every GAME section into its column of `board`, bottom row first, in the
// order the pieces are returned; a piece for a full column is left out. The field that holds a
// GAME keyword is cut to its last character, which is the section's first cell.
std::vector<RestoredPiece> RestoreBoardInto(std::vector<std::string>& lines, int count,
                                            BoardRows& board);

// ModeLetter = the field before the first MESS field; unchanged when there is none.
void ReadModeLetter();

// RestorePlayersInto(MessageLines, MessageLineCount, PlayerTable).
void RestorePlayers();

// CurrentPlayer = the last slot holding the local user's name (left as it is when none does);
// PlayerCount = the highest slot holding a name, and PlayerCountText the same in decimal.
void FindLocalPlayer();
