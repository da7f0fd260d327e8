#include "host/turns.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>

#include "exchange/outgoing_file.h"
#include "host/exchange_records.h"
#include "host/game_text.h"
#include "host/history.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/outbox.h"
#include "host/status.h"
#include "platform/shown_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// The flags of an incoming turn: answered and seen, or only seen; a message that is no turn
// here is flagged for the person who reads the inbox.
constexpr const char* kAnsweredFlags = "RS";
constexpr const char* kSeenFlags = "S";
constexpr const char* kRejectedFlags = "F";

bool IsSettled(const Maildir::Message& message) {
  return message.flags.find_first_of("SFT") != std::string::npos;
}

std::string LocalUserOf(const Installation& installation) {
  const std::string local = installation.LocalUser();
  if (local.empty()) {
    throw HostError("No local user in " + installation.configFile().string() +
                    ": set one with drex-host config " + installation.root().string() +
                    " --user NAME");
  }
  return local;
}

// Why the turn is none for this installation, or "". What the message says is escaped: it
// reaches the terminal.
std::string RefusalOf(const TurnMessage& turn, const GameTextSummary& summary,
                      const std::string& local) {
  if (summary.ident != turn.gameIdent) {
    return "the text is of the game \"" + platform::ShownInMessage(summary.ident) +
           "\", the headers name " + turn.gameIdent;
  }
  if (summary.moveCount != turn.move) {
    return "the text carries move " + std::to_string(summary.moveCount) + ", the headers move " +
           std::to_string(turn.move);
  }
  if (std::find(summary.players.begin(), summary.players.end(), local) == summary.players.end()) {
    return "a game nobody here plays (" + local + " is not one of its players)";
  }
  if (turn.kind == TurnKind::kPlay && turn.next != local) {
    return "the move is " + platform::ShownInMessage(turn.next) + "'s, not " + local + "'s";
  }
  return "";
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
    turn.message.text = turn_text;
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

std::vector<WaitingTurn> WaitingTurns(const Installation& installation, bool flag_rejected,
                                      std::vector<std::string>& notices) {
  const std::string local = LocalUserOf(installation);
  const Maildir inbox(installation.settings().inbox);
  if (!inbox.Exists()) throw HostError("The inbox is not a Maildir: " + inbox.root().string());
  const History history(installation.history());
  std::vector<WaitingTurn> waiting;
  for (const Maildir::Message& message : inbox.List()) {
    if (IsSettled(message)) continue;
    std::string bytes;
    std::string refusal;
    ParsedTurn parsed;
    try {
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(message.path, error);
      if (!error && size > kTurnMessageLimitBytes) {
        throw HostError("larger than a turn can be (over " +
                        std::to_string(kTurnMessageLimitBytes) + " bytes)");
      }
      bytes = ReadExistingFile(message.path, kTurnMessageLimitBytes);
      parsed = ParseTurnMessage(bytes);
      refusal = parsed.error;
    } catch (const HostError& error) {
      refusal = error.what();
    }
    if (refusal.empty())
      refusal = RefusalOf(*parsed.turn, SummariseGameText(parsed.turn->text), local);
    if (!refusal.empty()) {
      notices.push_back(message.path.string() + ": " + refusal +
                        (flag_rejected ? "; left in the inbox, flagged" : ""));
      if (flag_rejected) inbox.SetFlags(message, kRejectedFlags);
      continue;
    }
    if (history.HasReceived(*parsed.turn)) {
      notices.push_back(message.path.string() + ": received before (the same Message-ID)" +
                        (flag_rejected ? "; marked seen" : ""));
      if (flag_rejected) inbox.SetFlags(message, kSeenFlags);
      continue;
    }
    waiting.push_back(WaitingTurn{message, std::move(*parsed.turn), std::move(bytes)});
  }
  return waiting;
}

TurnResult StartNewGame(const Installation& installation, const GameRunOptions& options,
                        std::string_view text) {
  const std::string local = LocalUserOf(installation);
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
  result.gameIdent = turns.empty() ? "" : turns.front().message.gameIdent;
  result.sentKind = TurnKindSentFor(record->Get(kOutKind));
  CommitAndDeliver(installation, turns, std::nullopt);
  result.outcome = TurnOutcome::kSent;
  return result;
}

TurnResult TakeWaitingTurn(const Installation& installation, const GameRunOptions& options,
                           std::vector<std::string>& notices, std::string_view only_game) {
  const std::string local = LocalUserOf(installation);
  std::vector<WaitingTurn> waiting = WaitingTurns(installation, true, notices);
  if (!only_game.empty()) {
    std::erase_if(waiting,
                  [&](const WaitingTurn& turn) { return turn.turn.gameIdent != only_game; });
  }
  TurnResult result;
  if (waiting.empty()) {
    result.summary = "No turn waits in " + installation.settings().inbox.string();
    return result;
  }
  const WaitingTurn& taken = waiting.front();
  result.gameIdent = taken.turn.gameIdent;
  const std::string what = "game " + taken.turn.gameIdent + " move " +
                           std::to_string(taken.turn.move) + " from " +
                           platform::ShownInMessage(taken.turn.player);
  if (taken.turn.kind == TurnKind::kPlay) {
    // Every player the move will go to needs an address before the move is made.
    for (const std::string& player : SummariseGameText(taken.turn.text).players) {
      if (player != local && !AddressOfPlayer(installation.settings(), player)) {
        const std::string shown = platform::ShownInMessage(player);
        throw HostError("No address for the player " + shown + " of " + what +
                        ": add one with drex-host config " + installation.root().string() +
                        " --address '" + shown + "=ADDRESS' (the turn waits in the inbox)");
      }
    }
  }

  WriteIncomingRecord(installation, TurnRecord("Dropline move " + std::to_string(taken.turn.move),
                                               taken.turn.player, taken.turn.text));
  const OutgoingWatch watch(installation.outgoingFile());
  const GameExit exit = RunGameOn(installation, options);
  const std::optional<FixedRecord> record = watch.WrittenRecord();

  result.outcome = TurnOutcome::kLeftWaiting;
  if (!record) {
    if (taken.turn.kind != TurnKind::kPlay && exit.ok()) {
      History(installation.history()).Record(Direction::kReceived, taken.turn, taken.bytes);
      Maildir(installation.settings().inbox).SetFlags(taken.message, kSeenFlags);
      result.outcome = TurnOutcome::kShown;
      result.summary = what + ": " +
                       (taken.turn.kind == TurnKind::kResult ? "the result" : "the move") +
                       " was shown";
    } else {
      result.summary = what + ": the game wrote nothing (" + exit.Describe() +
                       "); the turn waits in " + taken.message.path.string();
    }
    return result;
  }
  if (record->Get(kOutKind) == kCancelKind) {
    result.summary = what + ": abandoned; the turn waits in " + taken.message.path.string();
    return result;
  }
  std::vector<OutgoingTurn> turns = TurnsOf(installation, *record, local, result.summary);
  result.sentKind = TurnKindSentFor(record->Get(kOutKind));
  CommitAndDeliver(installation, turns,
                   AnsweredTurn{taken.message, taken.turn, taken.bytes, kAnsweredFlags});
  result.outcome = TurnOutcome::kSent;
  return result;
}

}  // namespace drex_host
