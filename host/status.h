#pragma once

#include <string>

#include "host/installation.h"

namespace drex_host {

// The installation's games, whose move each is, the turns waiting in its inbox and what its
// outbox still holds, as lines for a person. Changes nothing.
std::string DescribeStatus(const Installation& installation);

// The end of a game as a sentence: who won, or a full board.
std::string ResultSentence(const std::string& last_mover, int move, int piece_count);

}  // namespace drex_host
