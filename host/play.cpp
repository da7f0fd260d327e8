#include "host/play.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>

#include "host/host_error.h"
#include "host/host_files.h"
#include "host/installation.h"
#include "host/outbox.h"
#include "host/turns.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyScriptLimitBytes = 16 * 1024 * 1024;

// One installation of the game and what it still has to play.
struct Seat {
  Installation installation;
  std::unique_ptr<FileLock> lock;
  std::deque<std::string> runs;  // key scripts of its next runs
  bool headless = false;
};

// The options of the seat's next run: its next key script in a file of the installation.
GameRunOptions NextRun(Seat& seat, const GameRunOptions& game) {
  GameRunOptions options = game;
  options.lockFd = seat.lock->fd();
  if (!seat.headless) return options;
  if (seat.runs.empty()) {
    throw HostError("The key script of " + seat.installation.root().string() +
                    " has no keys left for another run");
  }
  const fs::path keys = seat.installation.root() / ".play-keys";
  WriteFileAtomically(keys, seat.runs.front());
  seat.runs.pop_front();
  options.keys = keys;
  return options;
}

}  // namespace

std::vector<std::string> SplitKeyScript(const std::string& script) {
  std::vector<std::string> runs(1);
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r'))
      trimmed.pop_back();
    if (trimmed == kNextRunLine) {
      runs.emplace_back();
    } else {
      runs.back() += line + "\n";
    }
  }
  return runs;
}

int PlayWholeGame(const PlayOptions& options, std::ostream& out) {
  if (options.installations.size() < 2) throw HostError("A game needs two to four installations");
  if (!options.keyScripts.empty() && options.keyScripts.size() != options.installations.size()) {
    throw HostError("Give one key script per installation, or none to play in the window");
  }
  std::vector<Seat> seats;
  for (std::size_t i = 0; i < options.installations.size(); ++i) {
    Installation installation = Installation::Open(options.installations[i]);
    auto lock = std::make_unique<FileLock>(installation.lockFile());
    Seat seat{std::move(installation), std::move(lock), {}, !options.keyScripts.empty()};
    if (seat.headless) {
      const std::vector<std::string> runs =
          SplitKeyScript(ReadExistingFile(options.keyScripts[i], kKeyScriptLimitBytes));
      seat.runs.assign(runs.begin(), runs.end());
    }
    seats.push_back(std::move(seat));
  }
  for (Seat& seat : seats) FlushOutbox(seat.installation);

  const TurnResult started =
      StartNewGame(seats[0].installation, NextRun(seats[0], options.game), options.text);
  out << seats[0].installation.LocalUser() << ": " << started.summary << std::endl;
  if (started.outcome != TurnOutcome::kSent) return 3;
  const std::string game = started.gameIdent;
  bool over = started.sentKind == TurnKind::kResult;
  int runs = 1;

  for (bool progressed = true; progressed;) {
    progressed = false;
    for (Seat& seat : seats) {
      std::vector<std::string> notices;
      // Only a turn of this game takes the seat's next key script; a turn of another game that
      // waits in the same inbox is left for later.
      const std::vector<WaitingTurn> waiting = WaitingTurns(seat.installation, false, notices);
      const bool turn_of_game =
          std::any_of(waiting.begin(), waiting.end(),
                      [&](const WaitingTurn& w) { return w.turn.gameIdent == game; });
      if (turn_of_game) {
        if (++runs > options.runLimit) {
          throw HostError("The game went on for more than " + std::to_string(options.runLimit) +
                          " runs");
        }
        const TurnResult result =
            TakeWaitingTurn(seat.installation, NextRun(seat, options.game), notices, game);
        for (const std::string& notice : notices) out << "notice: " << notice << "\n";
        // Flushed: a person watching, or a log, sees each run as it ends.
        out << seat.installation.LocalUser() << ": " << result.summary << std::endl;
        if (result.outcome == TurnOutcome::kLeftWaiting) return 3;
        over = over || result.sentKind == TurnKind::kResult;
        progressed = true;
      }
    }
  }
  if (!over) {
    out << "No turn waits anywhere, and the game " << game << " has no result\n";
    return 1;
  }
  out << "The result of the game " << game << " was shown to every player\n";
  return 0;
}

}  // namespace drex_host
