#pragma once

// Local play: two to four players at one keyboard.

// Player count, names, one game, "Another Go", until the players stop. Never returns.
[[noreturn]] void RunLocalPlay();

// One game; on return `WinFlag` is 1 (`CurrentPlayer` won), 9 (board full) or 0 (Esc).
void PlayLocalGame();
