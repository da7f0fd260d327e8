#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/history.h"
#include "host/host_settings.h"
#include "host/mail_message.h"
#include "host/referee.h"

// What this installation knows of a game and of its players, for the referee, and which turns
// are only early: in a game of three or four the copy of move k and the turn of move k+1 come
// from different senders, so the later one may arrive first.
namespace drex_host {

// What the history holds of the game, or nothing when it holds no turn of it. The last turn
// received or sent gives the last text and move, a result ends the game, and each move received
// gives the digest of its text.
std::optional<KnownGame> KnownGameOf(const History& history, const GameIdentity& game);

// The address a turn must come from: the one the installation keeps for the player it names
// (its own for the local user), or else the one the turn's own roster gives him; nothing when
// neither has one.
std::optional<std::string> RosterAddressOf(const HostSettings& settings, std::string_view local,
                                           const TurnMessage& turn);

// The first move this installation has not seen that the turn comes after, when the turn may
// be early mail: it is ahead of what is known (of a game not known yet, any move after the
// first) and none of the moves up to its own is the local user's, which he would have made
// himself. Nothing for a turn that is not ahead, and for one that cannot be early.
std::optional<int> AwaitedMove(const TurnMessage& turn, const std::optional<KnownGame>& known,
                               std::string_view local);

}  // namespace drex_host
