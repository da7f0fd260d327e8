#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/installation.h"

// Finding the game and running it on an installation's drive.
namespace drex_host {

// The game: the one named (it must be an executable file), else "dropline" beside this
// program, else "dropline" on the PATH. HostError when there is none.
std::filesystem::path FindGame(const std::optional<std::filesystem::path>& named);

// Where the game's pictures, faces and glyph set lie: a build's play directory beside the game,
// or the data directory of an installed game. HostError when neither holds BOARD.001.
std::filesystem::path FindGameData(const std::filesystem::path& game);

struct GameRunOptions {
  std::filesystem::path game;
  // Headless: the key script (DROPLINE_KEYS) and the start of the virtual clock.
  std::optional<std::filesystem::path> keys;
  std::optional<std::string> clock;
  // The installation's lock (FileLock::fd), held by the game as long as it runs.
  int lockFd = -1;
};

// How a run of the game ended.
struct GameExit {
  int status = 0;                // the exit status, when it exited
  int signal = 0;                // the signal that ended it, else 0
  std::string Describe() const;  // "status 3", "signal 9"
  bool ok() const { return signal == 0 && status == 0; }
};

// A HostError when the game would run in a window and there is no display to open one on.
void RequireDisplayFor(const GameRunOptions& options);

// Runs the game in mail play on the installation: its drive as DROPLINE_DRIVE and the working
// directory, the pictures directory as the argument; the rest of the environment as this
// program's, with the options' DROPLINE_KEYS and DROPLINE_CLOCK. Waits for it to end.
GameExit RunGameOn(const Installation& installation, const GameRunOptions& options);

}  // namespace drex_host
