#pragma once

#include <string>
#include <string_view>

// The end of a mail run in which the local user has moved: the speech bubbles, the messages to
// the other players, the game's bookkeeping and the outgoing record.

// Shows the bubbles with the tail at the local user's face (and the congratulation after a win,
// `won` 1), lets the user write a message to all (more than two players) and one to each other
// player whose flag is "Y", then settles the mode letter ("R" after a win or with `result`
// "BOARD FULL"), `NextPlayer`, the move count, the date and `GameIdent`, and writes the outgoing
// record. Escape at any question ends the run inside it, before anything is written.
void ComposeOutgoingGame(std::string& modeLetter, std::string_view result, int won);

// The result words the mail turn passes.
inline constexpr std::string_view kWinResult = "WIN";
inline constexpr std::string_view kBoardFullResult = "BOARD FULL";
inline constexpr std::string_view kNextPersonResult = "NEXT PERSON";
