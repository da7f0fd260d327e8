#include "host/turns.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>

#include "exchange/outgoing_file.h"
#include "host/books.h"
#include "host/exchange_records.h"
#include "host/game_text.h"
#include "host/history.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/imap_inbox.h"
#include "host/outbox.h"
#include "host/status.h"
#include "platform/shown_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// The addresses a turn's roster gives that the installation lacks are kept; one it has already
// is never replaced. A line for each address learned or not taken.
std::vector<std::string> LearnRoster(Installation& installation, const TurnMessage& turn,
                                     const std::string& local) {
  std::vector<std::string> lines;
  HostSettings settings = installation.settings();
  bool changed = false;
  const std::string where = "game " + turn.gameIdent + " move " + std::to_string(turn.move);
  for (const RosterEntry& entry : turn.roster) {
    if (entry.name == local) continue;
    const std::string shown = platform::ShownInMessage(entry.name);
    const std::optional<std::string> known = AddressOfPlayer(settings, entry.name);
    if (!known) {
      settings.players[entry.name] = entry.address;
      changed = true;
      lines.push_back("learned the address of " + shown + " from " + where + ": " + entry.address);
    } else if (*known != entry.address) {
      lines.push_back(where + " gives " + shown + "'s address as " + entry.address + "; kept " +
                      *known);
    }
  }
  if (changed) installation.SetSettings(settings);
  return lines;
}

// Puts a turn a run left waiting at the back of the queue: behind every turn that waits now.
void BookLeftWaiting(const Installation& installation, int back_of_queue, const WaitingTurn& taken,
                     const std::string& reason) {
  BookEntry entry = BookEntryOf(taken.turn, BookState::kWaiting);
  entry.left = back_of_queue + 1;
  entry.reason = reason;
  Books(installation.books()).Write(entry);
}

// Adds the seen flag to a turn the host has shown, for the mail client's sake. The books have
// it already, so a flag that cannot be set changes nothing for the host: it is only named.
void FlagSeen(const Installation& installation, const Maildir::Message& message,
              std::vector<std::string>& notices) {
  // A copy of an IMAP folder's turn: the server's message gets the host's keyword.
  if (installation.settings().imap) {
    if (std::string notice = MarkPlayed(installation, message.unique); !notice.empty()) {
      notices.push_back(std::move(notice));
    }
    return;
  }
  try {
    Maildir(installation.settings().inbox).AddFlag(message, 'S');
  } catch (const HostError& failure) {
    notices.push_back(failure.what());
  }
}

// The turns a written outgoing record makes: a play to the player it names and, as a move to be
// shown, to every other player; a result to every other player.
std::vector<OutgoingTurn> TurnsOf(const Installation& installation, const FixedRecord& record,
                                  const std::string& local, std::string& summary_line) {
  const std::string text = record.Get(kOutText);
  const std::string name = record.Get(kOutName);
  const std::string kind = record.Get(kOutKind);
  const std::optional<TurnKind> sent = TurnKindSentFor(kind);
  const GameTextSummary summary = SummariseGameText(text);
  if (!IsValidGameIdent(summary.ident)) {
    throw HostError("The game wrote a text without a game identifier: " +
                    installation.outgoingFile().string());
  }
  TurnMessage base;
  base.from = installation.settings().address;
  base.gameIdent = summary.ident;
  base.move = summary.moveCount;
  base.player = local;
  base.text = text;

  std::vector<OutgoingTurn> turns;
  std::set<std::string> addressed = {local};
  summary_line = "game " + summary.ident + " move " + std::to_string(summary.moveCount) + ":";
  if (sent == TurnKind::kResult) {
    summary_line = "game " + summary.ident + ", " +
                   ResultSentence(local, summary.moveCount, summary.pieceCount) + ":";
  }
  const auto add = [&](const std::string& to, TurnKind turn_kind, const std::string& turn_text,
                       const std::string& next) {
    if (!addressed.insert(to).second) return;
    OutgoingTurn turn{to, base};
    turn.message.kind = turn_kind;
    // Each addressee gets the notes to all and to him, nothing of the others'.
    turn.message.text = PrivateTextFor(turn_text, to);
    turn.message.next = next;
    turns.push_back(std::move(turn));
    summary_line += " " + HeaderLetterOf(turn_kind) + " to " + platform::ShownInMessage(to);
  };
  if (sent == TurnKind::kPlay) {
    add(name, TurnKind::kPlay, text, name);
    const std::string shown = WithModeLetter(text, ModeLetterOf(TurnKind::kMove));
    for (const std::string& player : summary.players) add(player, TurnKind::kMove, shown, name);
  } else if (sent == TurnKind::kResult) {
    for (const std::string& player : summary.players) add(player, TurnKind::kResult, text, "");
  } else {
    throw HostError("The game wrote an outgoing record of an unknown kind \"" + kind +
                    "\": " + installation.outgoingFile().string());
  }
  return turns;
}

}  // namespace

TurnResult StartNewGame(const Installation& installation, const GameRunOptions& options,
                        std::string_view text) {
  const std::string local = RequiredLocalUser(installation);
  RequireDisplayFor(options);
  WriteIncomingRecord(installation, NewGameRecord(text, local));
  const OutgoingWatch watch(installation.outgoingFile());
  const GameExit exit = RunGameOn(installation, options);
  const std::optional<FixedRecord> record = watch.WrittenRecord();

  TurnResult result;
  result.outcome = TurnOutcome::kLeftWaiting;
  if (!record) {
    result.summary =
        "The game wrote no outgoing record (" + exit.Describe() + "): no game was started";
    return result;
  }
  if (record->Get(kOutKind) == kCancelKind) {
    result.summary = "The first move was abandoned: no game was started";
    return result;
  }
  std::vector<OutgoingTurn> turns = TurnsOf(installation, *record, local, result.summary);
  if (!turns.empty()) result.game = GameIdentityOf(turns.front().message);
  result.sentKind = TurnKindSentFor(record->Get(kOutKind));
  result.notices = CommitAndDeliver(installation, turns, std::nullopt);
  result.outcome = TurnOutcome::kSent;
  return result;
}

TurnResult TakeWaitingTurn(Installation& installation, const GameRunOptions& options,
                           std::vector<std::string>& notices,
                           const std::optional<GameIdentity>& only_game) {
  const std::string local = RequiredLocalUser(installation);
  InboxScan scan = ScanInbox(installation, Booking::kBook);
  notices.insert(notices.end(), scan.notices.begin(), scan.notices.end());
  std::vector<WaitingTurn>& waiting = scan.waiting;
  // The whole queue, not only this game's: a turn left now goes behind every other.
  int queue = 0;
  for (const WaitingTurn& turn : waiting) queue = std::max(queue, turn.left);
  if (only_game) {
    std::erase_if(waiting,
                  [&](const WaitingTurn& turn) { return GameIdentityOf(turn.turn) != *only_game; });
  }
  TurnResult result;
  if (waiting.empty()) {
    result.summary = "No turn waits in " + InboxName(installation.settings());
    if (!scan.early.empty()) {
      result.summary += " (" + std::to_string(scan.early.size()) +
                        (scan.early.size() == 1 ? " turn waits" : " turns wait") +
                        " after a move not taken here yet)";
    }
    return result;
  }
  const WaitingTurn& taken = waiting.front();
  result.game = GameIdentityOf(taken.turn);
  result.learned = LearnRoster(installation, taken.turn, local);
  const std::string what = "game " + taken.turn.gameIdent + " move " +
                           std::to_string(taken.turn.move) + " from " +
                           platform::ShownInMessage(taken.turn.player);
  if (taken.turn.kind == TurnKind::kPlay) {
    // Every player the move will go to needs an address before the move is made.
    for (const std::string& player : SummariseGameText(taken.turn.text).players) {
      if (player != local && !AddressOfPlayer(installation.settings(), player)) {
        BookLeftWaiting(installation, queue, taken,
                        "no address for the player " + platform::ShownInMessage(player));
        // The name came by mail: it is quoted as a value, never put into a command line.
        throw HostError("No address for the player \"" + platform::ShownInMessage(player) +
                        "\" of " + what + " (the turn waits in the inbox): " + kGiveAddress);
      }
    }
  }

  RequireDisplayFor(options);
  WriteIncomingRecord(installation, TurnRecord("Dropline move " + std::to_string(taken.turn.move),
                                               taken.turn.player, taken.turn.text));
  const OutgoingWatch watch(installation.outgoingFile());
  const GameExit exit = RunGameOn(installation, options);
  const std::optional<FixedRecord> record = watch.WrittenRecord();

  result.outcome = TurnOutcome::kLeftWaiting;
  if (!record) {
    if (taken.turn.kind != TurnKind::kPlay && exit.ok()) {
      History(installation.history()).Record(Direction::kReceived, taken.turn, taken.bytes);
      Books(installation.books()).Write(BookEntryOf(taken.turn, BookState::kShown));
      FlagSeen(installation, taken.message, notices);
      result.outcome = TurnOutcome::kShown;
      result.shownKind = taken.turn.kind;
      result.summary = what + ": " +
                       (taken.turn.kind == TurnKind::kResult ? "the result" : "the move") +
                       " was shown";
    } else {
      BookLeftWaiting(installation, queue, taken,
                      "the game wrote nothing (" + exit.Describe() + ")");
      result.summary = what + ": the game wrote nothing (" + exit.Describe() +
                       "); the turn waits in " + ShownPath(taken.message.path);
    }
    return result;
  }
  if (record->Get(kOutKind) == kCancelKind) {
    BookLeftWaiting(installation, queue, taken, "abandoned");
    result.summary = what + ": abandoned; the turn waits in " + ShownPath(taken.message.path);
    return result;
  }
  std::vector<OutgoingTurn> turns = TurnsOf(installation, *record, local, result.summary);
  result.sentKind = TurnKindSentFor(record->Get(kOutKind));
  for (std::string& notice : CommitAndDeliver(
           installation, turns, AnsweredTurn{taken.message, taken.turn, taken.bytes})) {
    notices.push_back(std::move(notice));
  }
  result.outcome = TurnOutcome::kSent;
  return result;
}

}  // namespace drex_host
