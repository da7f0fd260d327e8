#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/game_runner.h"

// A whole game among installations on one screen: the first starts it, then each in turn takes
// the turns that wait for it, until the result has been shown to everyone, a turn is left
// waiting (abandoned, or the game wrote nothing) or no turn waits anywhere. Where a turn goes
// through sendmail, the MTA delivers it a moment later: then the inboxes are watched for it, for
// a time the options give.
namespace drex_host {

// In a key script of a whole game, this line ends the keys of one run of the game and begins
// those of the installation's next run.
inline constexpr const char* kNextRunLine = "next-run";

struct PlayOptions {
  std::vector<std::filesystem::path> installations;
  // One per installation, in the same order; none for runs in the game's window.
  std::vector<std::filesystem::path> keyScripts;
  GameRunOptions game;   // the game and the clock; the keys come from keyScripts
  std::string text;      // the new game's text
  int runLimit = 1000;   // runs of the game at most, so a game that goes round never hangs
  int waitSeconds = 60;  // how long a turn in the mail may take to arrive
};

// Plays; each run's outcome as a line on `out`. The exit status: 0 when the result was shown to
// every player, 3 when a turn was left waiting, 1 when the turns ran out before a result.
int PlayWholeGame(const PlayOptions& options, std::ostream& out);

// The runs of a key script: the text between kNextRunLine lines.
std::vector<std::string> SplitKeyScript(const std::string& script);

}  // namespace drex_host
