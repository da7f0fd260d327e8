#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/game_identity.h"
#include "host/game_runner.h"
#include "host/inbox_scan.h"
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
  GameIdentity game;                  // the game the run was about, when known
  std::optional<TurnKind> sentKind;   // play or result, as the outgoing record sent it
  std::optional<TurnKind> shownKind;  // a move or a result the game showed
};

// Writes a "NEW GAME" record with the text and the local user as its sender and runs the game.
TurnResult StartNewGame(const Installation& installation, const GameRunOptions& options,
                        std::string_view text);

// Takes the first waiting turn (of the game `only_game`, when given), learns the addresses its
// roster gives that this installation does not have, writes it as the incoming record and runs
// the game. A run with no key script needs a display: without one it is a HostError. A turn the
// run leaves waiting (abandoned, the game wrote nothing, a player without an address) goes to
// the back of the queue in the books, so the next run takes the turn behind it.
TurnResult TakeWaitingTurn(Installation& installation, const GameRunOptions& options,
                           std::vector<std::string>& notices,
                           const std::optional<GameIdentity>& only_game = std::nullopt);

}  // namespace drex_host
