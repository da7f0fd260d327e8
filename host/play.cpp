#include "host/play.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "host/history.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/inbox_watch.h"
#include "host/installation.h"
#include "host/outbox.h"
#include "host/turns.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyScriptLimitBytes = 16 * 1024 * 1024;
// How often the IMAP folders are asked again while a turn is in the mail.
constexpr std::chrono::seconds kAskAgain{5};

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
  // Mail through an MTA arrives a moment after it was sent; the network folder's at once.
  const bool in_transit = std::any_of(seats.begin(), seats.end(), [](const Seat& seat) {
    return seat.installation.settings().transport != Transport::kNetwork;
  });
  // The copies of an IMAP folder change only when a scan asks the server: no watch sees a turn
  // arrive there, so the inboxes are scanned again every few seconds.
  const bool asked = std::any_of(seats.begin(), seats.end(), [](const Seat& seat) {
    return seat.installation.settings().imap.has_value();
  });
  std::vector<fs::path> inboxes;
  for (const Seat& seat : seats) inboxes.push_back(seat.installation.settings().inbox);
  InboxWatch watch(inboxes);

  const TurnResult started =
      StartNewGame(seats[0].installation, NextRun(seats[0], options.game), options.text);
  out << seats[0].installation.LocalUser() << ": " << started.summary << std::endl;
  if (started.outcome != TurnOutcome::kSent) return 3;
  const GameIdentity game = started.game;
  // As status names it: with its key when another game of the starter's has its identifier.
  std::vector<GameIdentity> known;
  for (const GameHistory& kept : History(seats[0].installation.history()).Games()) {
    known.push_back(kept.game);
  }
  const std::string name = GameName(game, known);
  // Who sent the result, and who has seen it since.
  std::optional<std::size_t> result_from;
  if (started.sentKind == TurnKind::kResult) result_from = 0;
  std::set<std::size_t> result_seen;
  int runs = 1;
  std::optional<std::chrono::steady_clock::time_point> waiting_since;

  while (true) {
    watch.Drain();
    bool progressed = false;
    for (std::size_t i = 0; i < seats.size(); ++i) {
      Seat& seat = seats[i];
      // Only a turn of this game takes the seat's next key script; a turn of another game that
      // waits in the same inbox is left for later.
      const InboxScan scan = ScanInbox(seat.installation, Booking::kLookOnly);
      const bool turn_of_game =
          std::any_of(scan.waiting.begin(), scan.waiting.end(),
                      [&](const WaitingTurn& w) { return GameIdentityOf(w.turn) == game; });
      if (!turn_of_game) continue;
      if (++runs > options.runLimit) {
        throw HostError("The game went on for more than " + std::to_string(options.runLimit) +
                        " runs");
      }
      std::vector<std::string> notices;
      const TurnResult result =
          TakeWaitingTurn(seat.installation, NextRun(seat, options.game), notices, game);
      for (const std::string& notice : notices) out << "notice: " << notice << "\n";
      for (const std::string& line : result.learned) out << "notice: " << line << "\n";
      // Flushed: a person watching, or a log, sees each run as it ends.
      out << seat.installation.LocalUser() << ": " << result.summary << std::endl;
      if (result.outcome == TurnOutcome::kLeftWaiting) return 3;
      if (result.sentKind == TurnKind::kResult) result_from = i;
      if (result.shownKind == TurnKind::kResult) result_seen.insert(i);
      progressed = true;
    }
    if (progressed) {
      waiting_since.reset();
      continue;
    }
    const bool everyone_saw = result_from && result_seen.size() + 1 >= seats.size() &&
                              result_seen.count(*result_from) == 0;
    if (everyone_saw || !in_transit) break;
    const auto now = std::chrono::steady_clock::now();
    if (!waiting_since) {
      out << "waiting up to " << options.waitSeconds << " s for a turn of the game " << name
          << " to arrive" << std::endl;
      waiting_since = now;
    }
    if (asked) {
      if (now - *waiting_since < std::chrono::seconds(options.waitSeconds)) {
        watch.Wait(kAskAgain);
        continue;
      }
    } else if (watch.Wait(std::chrono::seconds(options.waitSeconds))) {
      waiting_since.reset();
      continue;
    }
    out << "No turn of the game " << name << " arrived in " << options.waitSeconds << " s\n";
    break;
  }
  if (!result_from) {
    out << "No turn waits anywhere, and the game " << name << " has no result\n";
    return 1;
  }
  if (in_transit && (result_seen.size() + 1 < seats.size() || result_seen.count(*result_from))) {
    out << "The result of the game " << name << " did not reach every player\n";
    return 1;
  }
  out << "The result of the game " << name << " was shown to every player\n";
  return 0;
}

}  // namespace drex_host
