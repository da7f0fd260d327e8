#pragma once

#include <string>
#include <vector>

#include "host/inbox_scan.h"

// What a desktop notification (or a line of drex-host watch) says of a turn that waits.
namespace drex_host {

struct TurnNotice {
  std::string summary;  // one line: what the turn asks, in which game, against whom
  std::string body;     // who made which move
};

// Names as a sentence lists them: "ANN", "ANN and CARL", "ANN, BOB and CARL".
std::string ListOfNames(const std::vector<std::string>& names);

// The notice of a waiting turn: "Your move in game G against ANN" for a turn to play, "A move
// to see ..." and "The result of ..." for the others. The opponents are the game's players
// but `local`, in slot order; every name (it came by mail) as ShownInMessage shows it.
TurnNotice NoticeOf(const WaitingTurn& turn, const std::string& game_name,
                    const std::string& local);

}  // namespace drex_host
