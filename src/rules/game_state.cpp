/*
 * Defines the game's shared variables and puts them back to their start-up values. ResetGameState
 * does the whole job, using the smaller resets for the board and the player slots. Those also take
 * a board or a set of slots as an argument, so they work on copies other than the shared ones.
 */
#include "rules/game_state.h"

#include "platform/keyboard.h"
#include "rules/random.h"

PlayerSlots PlayerTable;
BoardRows Board;

int PlayerCount;
std::string PlayerCountText;
int CurrentPlayer;
int CurrentColumn;
int CurrentRow;
int PieceCount;
int WinFlag;
int WinCount;
std::array<int, kBoardColumns + 1> WinCol;
std::array<int, kBoardColumns + 1> WinRow;

std::string CommandLineText;
bool TunesMuted = false;
std::string TitleText;

// Empty until ResetGameState fills them, so it must run before any key is compared.
std::string KeyLeft, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyPgUp, KeyPgDn, KeyIns, KeyDel;

void ResetGameState() {
  // Empties all nine rows, the unused row 0 included; ClearBoard then gives rows 1 to 8 their 10
  // spaces, without which a cell could not be written in place.
  Board = {};
  ClearBoard();
  PlayerTable = PlayerSlots{};
  ResetPlayers();
  PlayerCount = 0;
  PlayerCountText.clear();
  CurrentPlayer = 0;
  CurrentColumn = 0;
  CurrentRow = 0;
  PieceCount = 0;
  WinFlag = kNoWin;
  WinCount = 0;
  WinCol = {};
  WinRow = {};
  CommandLineText.clear();
  TunesMuted = false;
  TitleText = "DREX Dropline V1.1";  // kept in memory, shown nowhere
  KeyLeft = std::string(1, platform::kScanLeft);
  KeyRight = std::string(1, platform::kScanRight);
  KeyUp = std::string(1, platform::kScanUp);
  KeyDown = std::string(1, platform::kScanDown);
  KeyHome = std::string(1, platform::kScanHome);
  KeyEnd = std::string(1, platform::kScanEnd);
  KeyPgUp = std::string(1, platform::kScanPgUp);
  KeyPgDn = std::string(1, platform::kScanPgDn);
  KeyIns = std::string(1, platform::kScanIns);
  KeyDel = std::string(1, platform::kScanDel);
  ResetRandom();
}

void ResetPlayerSlots(PlayerSlots& slots) {
  // Slot 0 is left as it was; only the assignment in ResetGameState clears it.
  for (std::size_t s = 1; s <= 4; ++s) {
    slots.colour[s] = kSlotColours[s];
    slots.takingPart[s] = 1;
    slots.name[s] = std::string(kNameWidth, ' ');
    slots.answered[s] = std::string(1, 'N');
  }
}

void ResetPlayers() {
  ResetPlayerSlots(PlayerTable);
}

void ClearBoardRows(BoardRows& board) {
  for (std::size_t r = 1; r <= kBoardRows; ++r) board[r] = std::string(kBoardColumns, ' ');
}

void ClearBoard() {
  ClearBoardRows(Board);
}
