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
  std::string summary;               // one line for a person
  std::string gameIdent;             // the game the run was about, when known
  std::optional<TurnKind> sentKind;  // play or result, as the outgoing record sent it
};

// A turn in the inbox that waits to be taken.
struct WaitingTurn {
  Maildir::Message message;
  TurnMessage turn;
  std::string bytes;
};

// The turns that wait in the installation's inbox, oldest first. Messages that are no turn for
// this installation (not a Dropline turn, damaged, cut short, for a game none of whose players
// is the local user, a move for another player) are skipped with a line in `notices` naming the
// file; with `flag_rejected` they are also moved to cur/ and flagged, never deleted, and a turn
// received before is marked seen.
std::vector<WaitingTurn> WaitingTurns(const Installation& installation, bool flag_rejected,
                                      std::vector<std::string>& notices);

// Writes a "NEW GAME" record with the text and the local user as its sender and runs the game.
TurnResult StartNewGame(const Installation& installation, const GameRunOptions& options,
                        std::string_view text);

// Takes the oldest waiting turn (of the game `only_game`, when given), writes it as the incoming
// record and runs the game.
TurnResult TakeWaitingTurn(const Installation& installation, const GameRunOptions& options,
                           std::vector<std::string>& notices, std::string_view only_game = {});

}  // namespace drex_host
