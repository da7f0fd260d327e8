#pragma once

// Local play: two to four players at one keyboard.

// Player count, names, one game, "Another Go", until the players stop. Never returns.
[[noreturn]] void RunLocalPlay();

// One game; on return `WinFlag` is kWon (`CurrentPlayer` won), kBoardFull or kNoWin (Esc).
void PlayLocalGame();
