#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/game_runner.h"
#include "host/installation.h"
#include "host/mail_message.h"
#include "host/maildir.h"

// A host run: the incoming record written, the game run, its outgoing record collected and the
// turns it makes delivered.
namespace drex_host {

enum class TurnOutcome {
  kSent,         // the game wrote a move or a result; its turns went out
  kShown,        // a move or result was shown; nothing to send
  kLeftWaiting,  // the game wrote nothing, or a cancel: the turn waits in the inbox
  kNoTurn,       // no turn waited
};

struct TurnResult {
  TurnOutcome outcome = TurnOutcome::kNoTurn;
  std::string summary;                // one line for a person
  std::vector<std::string> learned;   // addresses learned from the turn's roster, a line each
  std::vector<std::string> notices;   // of a new game: seen flags an earlier batch could not set
  std::string gameIdent;              // the game the run was about, when known
  std::optional<TurnKind> sentKind;   // play or result, as the outgoing record sent it
  std::optional<TurnKind> shownKind;  // a move or a result the game showed
};

// A turn in the inbox that waits to be taken.
struct WaitingTurn {
  Maildir::Message message;
  TurnMessage turn;
  std::string bytes;
  int left = 0;            // left waiting by a run before: the books' place in the queue, else 0
  std::string leftReason;  // why it was left, one line
};

// A message that claims to be a turn (it has the X-Dropline-Game header) and is none for here.
struct RefusedMessage {
  Maildir::Message message;
  std::string reason;
};

// What the inbox holds, as the host sees it. Nothing in the mailbox is moved, renamed or
// changed: the host's books say what it has done.
struct InboxScan {
  // In the order run takes them: the turns never tried, oldest first, then those left waiting,
  // in the order they were left.
  std::vector<WaitingTurn> waiting;
  std::vector<RefusedMessage> refused;   // damaged, for a game none of whose players is here, ...
  std::vector<Maildir::Message> others;  // mail that is no turn: letters, lists, bounces
  std::vector<std::string> notices;      // the refusals booked by this scan, a line each
};

// Whether a scan writes the refusals it finds into the books (and says so in `notices` once).
enum class Booking { kBook, kLookOnly };

// Reads the inbox: every message in new/ and cur/, whatever its flags. A turn answered or shown
// before (by the books, or the history of an older host) and a second copy of a waiting turn
// are left out.
InboxScan ScanInbox(const Installation& installation, Booking booking);

// Writes a "NEW GAME" record with the text and the local user as its sender and runs the game.
TurnResult StartNewGame(const Installation& installation, const GameRunOptions& options,
                        std::string_view text);

// Takes the first waiting turn (of the game `only_game`, when given), learns the addresses its
// roster gives that this installation does not have, writes it as the incoming record and runs
// the game. A run with no key script needs a display: without one it is a HostError. A turn the
// run leaves waiting (abandoned, the game wrote nothing, a player without an address) goes to
// the back of the queue in the books, so the next run takes the turn behind it.
TurnResult TakeWaitingTurn(Installation& installation, const GameRunOptions& options,
                           std::vector<std::string>& notices, std::string_view only_game = {});

}  // namespace drex_host
