/*
 * Defines the game's shared variables and their reset. Play, the mail restore and the text writer
 * work on these same objects, so a change made by one is seen by the others.
 */
#include "game/game_state.h"

PlayerSlots PlayerTable;
// Rows count from 1, but column c is character c - 1 of its row.
std::array<std::string, kBoardRows + 1> Board;

int PlayerCount = 0;
std::string PlayerCountText;
int CurrentPlayer = 0;
int CurrentColumn = 0;
int CurrentRow = 0;
int PieceCount = 0;
int WinFlag = 0;
int WinCount = 0;
std::array<int, kBoardColumns + 1> WinCol{};
std::array<int, kBoardColumns + 1> WinRow{};

std::string CommandLineText;
std::string TitleText;

std::string KeyLeft, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyPgUp, KeyPgDn, KeyIns, KeyDel;

void ResetGameState() {
  PlayerTable = PlayerSlots{};
  // This leaves the rows as empty strings; ClearBoard has to fill them with blanks before a cell
  // is indexed.
  Board = {};
  PlayerCount = 0;
  PlayerCountText.clear();
  CurrentPlayer = 0;
  CurrentColumn = 0;
  CurrentRow = 0;
  PieceCount = 0;
  WinFlag = 0;
  WinCount = 0;
  WinCol = {};
  WinRow = {};
  CommandLineText.clear();
  TitleText.clear();
  for (std::string* key : {&KeyLeft, &KeyRight, &KeyUp, &KeyDown, &KeyHome, &KeyEnd, &KeyPgUp,
                           &KeyPgDn, &KeyIns, &KeyDel}) {
    key->clear();
  }
}
