#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the host needs to know of a game message text, read by the game's own reader (the
// split into fields and the restore steps), so the host and the game never disagree about a
// text: the identifier that names the game, the move count, the mode letter, the players and
// the pieces on the board.
namespace drex_host {

struct GameTextSummary {
  std::string date;        // field 3
  std::string ident;       // field 4
  int moveCount = 0;       // field 5 as the game counts on from it (0 when empty)
  std::string modeLetter;  // the field before the first MESS field
  // The players in slot order, names right-trimmed; a slot without a name is left out.
  std::vector<std::string> players;
  // The pieces the game's board restore drops, from every GAME section (80 on a full board).
  int pieceCount = 0;
};

// Reads the text as a mail run of the game would, cut to the incoming record's text field.
// Touches none of the game's shared state.
GameTextSummary SummariseGameText(std::string_view text);

// The text with the mode letter replaced, the way a reader finds it: the field before the first
// MESS field among the fields the game reads. A text without one is returned as it is.
std::string WithModeLetter(std::string_view text, std::string_view letter);

}  // namespace drex_host
