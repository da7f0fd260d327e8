#pragma once

#include <array>
#include <string>

#include "platform/colours.h"

// The shared game state: created at start-up, read and written in place by every part of the
// game. Indices follow the game's own numbering (slots 1..4, rows 1..8, columns 1..10); index 0
// is unused.

inline constexpr int kBoardRows = 8;
inline constexpr int kBoardColumns = 10;
inline constexpr int kBoardCells = kBoardRows * kBoardColumns;
inline constexpr int kNameWidth = 25;

// The four player slots as parallel arrays, 0..4 (slots 1..4 used).
struct PlayerSlots {
  std::array<std::string, 5> name;      // 25 characters, space-padded
  std::array<int, 5> colour{};          // palette number
  std::array<int, 5> takingPart{};      // 1 or 0
  std::array<std::string, 5> answered;  // "Y" or "N"
};

extern PlayerSlots PlayerTable;
// The colour of each slot (1..4), which never changes: a piece's colour is its slot's.
inline constexpr std::array<int, 5> kSlotColours = {kBlack, kLightRed, kYellow, kLightGreen,
                                                    kLightCyan};
// Rows 0..8, rows 1..8 used; each row 10 characters, " " or the owner's digit.
using BoardRows = std::array<std::string, kBoardRows + 1>;
extern BoardRows Board;

extern int PlayerCount;
extern std::string PlayerCountText;
extern int CurrentPlayer;
extern int CurrentColumn;  // 1..10, 9999 after Esc in the chooser
extern int CurrentRow;
extern int PieceCount;
extern int WinFlag;  // kNoWin, kWon, or kBoardFull after a local game
inline constexpr int kNoWin = 0;
inline constexpr int kWon = 1;
inline constexpr int kBoardFull = 9;  // set by local play only
extern int WinCount;
extern std::array<int, kBoardColumns + 1> WinCol;
extern std::array<int, kBoardColumns + 1> WinRow;

// The command-line text: the argument tail, leading blanks removed, letters in capitals.
// Empty for local play; in mail play the prefix of the picture file names.
extern std::string CommandLineText;
// No tune sounds, in local or mail play (the command line's --mute); false at start-up.
extern bool TunesMuted;
extern std::string TitleText;

// One-character strings holding the scan codes 75, 77, 72, 80, 71, 79, 73, 81, 82, 83,
// compared with the last character of an extended key string.
extern std::string KeyLeft, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyPgUp, KeyPgDn, KeyIns,
    KeyDel;

// Slots 1..4 at their defaults: each slot's colour, taking part, a name of 25 spaces and
// `answered` "N".
void ResetPlayerSlots(PlayerSlots& slots);
void ResetPlayers();  // ResetPlayerSlots(PlayerTable)
// Rows 1..8 of the board all empty (10 spaces each).
void ClearBoardRows(BoardRows& board);
void ClearBoard();  // ClearBoardRows(Board)

// Gives every shared variable of this subsystem its start-up value: the board empty, the player
// slots at their defaults (ResetPlayers), the numbers 0, `TitleText`, the key strings holding
// their scan codes and the random generator unseeded. StartUp begins with it (through
// ResetSharedState); so does every test.
void ResetGameState();
