#pragma once

#include <string>
#include <vector>

#include "host/game_identity.h"
#include "host/inbox_scan.h"
#include "host/installation.h"

namespace drex_host {

// The installation's games, whose move each is, the turns waiting in its inbox and what its
// outbox still holds, as lines for a person. Changes nothing.
std::string DescribeStatus(const Installation& installation);

// Every game here, by which the games are named (GameName): those of the history and those
// only waiting in the inbox, as a scan of it found them.
std::vector<GameIdentity> KnownGames(const Installation& installation, const InboxScan& scan);

// The end of a game as a sentence: who won, or a full board.
std::string ResultSentence(const std::string& last_mover, int move, int piece_count);

}  // namespace drex_host
