#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// drex-host watch: waits for the turns of an installation without looking at the disk in a
// loop (inotify tells when mail arrives in the inbox), announces each new turn once, as a desktop
// notification whose action "Open" plays it in the game's window, or plays it at once, and
// runs one turn at a time, each as a drex-host run of its game.
namespace drex_host {

struct WatchOptions {
  std::filesystem::path dir;
  bool runAtOnce = false;           // run each new turn instead of announcing it
  std::filesystem::path host;       // this program: each turn is a "run DIR --turn GAME" of it
  std::vector<std::string> passOn;  // options for each run: --game PATH, --clock TIME
  // A key script for headless runs: its parts between "next-run" lines, one per run.
  std::optional<std::filesystem::path> keys;
};

// Watches until SIGTERM or SIGINT (a run under way is waited for; a second signal ends the wait)
// and gives the exit status. A run that fails is named on standard error and watching goes on;
// a fault before watching begins (no installation, an inbox that cannot be watched) is a
// HostError.
int WatchForTurns(const WatchOptions& options);

// The file of the installation that lists the turns announced and still waiting, a line each,
// so that a watch started again announces none of them twice.
inline constexpr const char* kAnnouncedFileName = "announced";

}  // namespace drex_host
