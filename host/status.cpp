/*
 * Builds the status report as one string, section by section: the games of the history, the
 * inbox's waiting, early and refused turns, the turns that bounced, and the outbox. One look-only
 * scan of the inbox serves all its sections. The list of known games is made once, from that scan
 * and the history, before any line names a game, so that a game has the same name throughout.
 * Players' names are compared with the local user's in their raw form and escaped just for
 * display.
 */
#include "host/status.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/game_text.h"
#include "host/history.h"
#include "host/imap_inbox.h"
#include "host/outbox.h"
#include "host/returned_turns.h"
#include "host/turns.h"
#include "platform/shown_text.h"
#include "rules/game_state.h"

namespace drex_host {

namespace {

// What a waiting turn asks of the local user, as the status report says it.
std::string WhatItAsks(TurnKind kind) {
  // A value that is neither a play nor a move reads as a result.
  if (kind == TurnKind::kPlay) return "your move";
  if (kind == TurnKind::kMove) return "a move to see";
  return "the result";
}

// Each game by its name among every game here, those only waiting in the inbox too.
std::vector<GameIdentity> KnownGames(const std::vector<GameHistory>& games, const InboxScan& scan) {
  // The history comes first, then waiting and early turns; the first sighting of a game sets its
  // place. A history of A and B with waiting turns of B and C gives A, B, C.
  std::vector<GameIdentity> known;
  for (const GameHistory& game : games) known.push_back(game.game);
  for (const WaitingTurn& turn : scan.waiting) known.push_back(GameIdentityOf(turn.turn));
  for (const EarlyTurn& turn : scan.early) known.push_back(GameIdentityOf(turn.turn));
  // Each once, so that a name finds one game (FindGameNamed).
  std::vector<GameIdentity> each;
  for (GameIdentity& game : known) {
    // The search has to come before the move, which leaves the source without its value.
    if (std::find(each.begin(), each.end(), game) == each.end()) each.push_back(std::move(game));
  }
  return each;
}

// Where a message of the inbox lies, as the report names it: a copy of an IMAP folder's turn by
// its UID there, any other by its file name (chosen by whoever delivered it, so escaped).
std::string PlaceOf(const HostSettings& settings, const Maildir::Message& message) {
  // Both conditions are needed: in an inbox that is no IMAP copy, a file whose name happens to
  // read as a copy's is still shown by its file name.
  if (const std::optional<ImapMessageId> id = CopyId(message.unique); id && settings.imap) {
    return "UID " + std::to_string(id->uid);
  }
  return platform::ShownInMessage(message.path.filename().string());
}

}  // namespace

// The name goes into the sentence as it is given, so a caller escapes it first.
std::string ResultSentence(const std::string& last_mover, int move, int piece_count) {
  // The piece count alone cannot tell a draw from a win with the very last piece, so a full board
  // is reported with both possibilities.
  if (piece_count >= kBoardCells) {
    return "game over at move " + std::to_string(move) + ": the board is full (" + last_mover +
           " made the last move: a draw, unless that piece won)";
  }
  return "game over at move " + std::to_string(move) + ": " + last_mover + " won";
}

// Reads the history afresh for callers that hold just a scan; DescribeStatus has the games already
// and uses the other overload.
std::vector<GameIdentity> KnownGames(const Installation& installation, const InboxScan& scan) {
  return KnownGames(History(installation.history()).Games(), scan);
}

std::string DescribeStatus(const Installation& installation) {
  const std::string local = installation.LocalUser();
  std::string text = "installation of " + (local.empty() ? "(no local user)" : local) + " <" +
                     installation.settings().address + ">, inbox " +
                     InboxName(installation.settings()) + "\n";

  const std::vector<GameHistory> games = History(installation.history()).Games();
  const InboxScan scan = ScanInbox(installation, Booking::kLookOnly);
  const std::vector<GameIdentity> known = KnownGames(games, scan);

  if (games.empty()) text += "no games yet\n";
  for (const auto& [game, entries] : games) {
    // A result ends the game, though it carries the move count of the move before it.
    const TurnMessage* result = nullptr;
    // The whole list is searched, and the last result found wins. Without this, an entry standing
    // behind the result would show a finished game as still going on.
    for (const HistoryEntry& entry : entries) {
      if (entry.turn.kind == TurnKind::kResult) result = &entry.turn;
    }
    // back() relies on each game of the history having at least one entry.
    const TurnMessage& last = result != nullptr ? *result : entries.back().turn;
    const GameTextSummary summary = SummariseGameText(last.text);
    std::string players;
    for (const std::string& player : summary.players) {
      players += (players.empty() ? "" : ", ") + platform::ShownInMessage(player);
    }
    text += "game " + GameName(game, known) + " started " + platform::ShownInMessage(summary.date) +
            ", players " + players + ", " + std::to_string(entries.size()) + " turns kept: ";
    if (last.kind == TurnKind::kResult) {
      // The piece count comes from the result's own text, which decides between a won game and a
      // full board.
      text += ResultSentence(platform::ShownInMessage(last.player), last.move, summary.pieceCount);
    } else {
      const std::string next = platform::ShownInMessage(last.next);
      // The raw name is compared, because escaping may change it.
      text += "move " + std::to_string(last.move) + " made, " +
              (last.next == local ? "your move (" + next + ")" : next + "'s move");
    }
    text += "\n";
  }

  if (scan.waiting.empty()) text += "no turn waits in the inbox\n";
  const HostSettings& settings = installation.settings();
  for (const WaitingTurn& turn : scan.waiting) {
    // A left of 0 adds no reason. A run that leaves a turn waiting books it one behind the highest
    // number in the queue: with 0 and 2 waiting, it gets 3.
    text += "waiting: " + PlaceOf(installation.settings(), turn.message) + ": game " +
            GameName(GameIdentityOf(turn.turn), known) + " move " + std::to_string(turn.turn.move) +
            " from " + platform::ShownInMessage(turn.turn.player) + " (" +
            WhatItAsks(turn.turn.kind) +
            (turn.left == 0 ? "" : "; left waiting: " + platform::EscapedBytes(turn.leftReason)) +
            ")\n";
    for (const RosterEntry& entry : turn.turn.roster) {
      // Mirrors what LearnRoster does when the turn is taken: just players without an address are
      // learned. A different address for a known player gets no line here, as the known one is
      // kept. Nothing is stored now, so two waiting turns that bring the same new player both
      // announce it.
      if (entry.name != local && !AddressOfPlayer(settings, entry.name)) {
        text += "  its roster gives the address of " + platform::ShownInMessage(entry.name) +
                ", which this installation will learn: " + entry.address + "\n";
      }
    }
  }
  // These turns stay apart from the waiting ones, since a move before them has not been taken
  // here.
  for (const EarlyTurn& turn : scan.early) {
    text += "early: " + PlaceOf(installation.settings(), turn.message) + ": game " +
            GameName(GameIdentityOf(turn.turn), known) + " move " + std::to_string(turn.turn.move) +
            " from " + platform::ShownInMessage(turn.turn.player) + " (" +
            WhatItAsks(turn.turn.kind) + "; it comes after move " + std::to_string(turn.awaited) +
            ", not taken here yet)\n";
  }
  for (const RefusedMessage& refused : scan.refused) {
    text += "refused: " + PlaceOf(installation.settings(), refused.message) + ": " +
            platform::EscapedBytes(refused.reason) + "\n";
  }
  for (const NotMail& odd : scan.notMail) {
    text += "not mail: " + platform::EscapedBytes(odd.place) + " (" + odd.what + ")\n";
  }
  for (const ReturnedTurn& turn : ReturnedTurns(installation, scan.reports)) {
    const std::string what = "turn " + std::to_string(turn.sent.move) + " to " +
                             platform::ShownInMessage(turn.sent.player);
    const std::string reason = platform::ShownInMessage(turn.reason);
    // Delay is tested first, so a warning about a turn that was sent again still reads as a delay
    // and not as a bounce.
    if (turn.delayed) {
      text += what + " is delayed: " + reason + "\n";
    } else if (turn.sent.state == BookState::kResent) {
      // No resend command is offered here, as the turn has already gone out a second time.
      text += what + " bounced and was sent again: " + reason + "\n";
    } else {
      // A book of an older host knows the game by its identifier only; the turn it kept in
      // the history tells the rest.
      std::optional<GameIdentity> sent_game = turn.sent.game;
      // An entry without players but with a history file is completed from that file; any other
      // entry keeps the identity it has.
      if (turn.sent.game.players.empty() && !turn.sent.history.empty()) {
        sent_game = History(installation.history()).GameOfFile(turn.sent.history);
      }
      // The identity is used just when it exists and its identifier matches the booked one.
      // Otherwise the bare identifier stands in, so that the command below does not name another
      // game.
      const std::string game = sent_game && sent_game->ident == turn.sent.game.ident
                                   ? GameName(*sent_game, known)
                                   : turn.sent.game.ident;
      text += what + " bounced: " + reason + "\n" + "  game " + game +
              ": once the address is right, drex-host resend " + installation.root().string() +
              " " + game + " " + std::to_string(turn.sent.move) + " sends it again\n";
    }
  }
  // A count of 1 gives "1 other message is no turn", 3 gives "3 other messages are no turn".
  if (scan.others != 0) {
    text += std::to_string(scan.others) + " other message" + (scan.others == 1 ? " is" : "s are") +
            " no turn (mail of the inbox's own, left as it is)\n";
  }
  for (const std::string& line : DescribeOutbox(installation)) text += line + "\n";
  // What the IMAP folder's server could not do or give (a keyword, a message too large).
  for (const std::string& notice : scan.notices) text += "note: " + notice + "\n";
  return text;
}

}  // namespace drex_host
