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

// The text as `addressee` may read it: the body of every message block addressed to another
// player (neither to ALL nor to `addressee`) is replaced by spaces of its length, so every field
// keeps its place and the addressee's game shows exactly what it showed before. A field the
// game reads for anything else (the first five, the mode letter, the keywords' sections, the
// blocks it shows) is never touched, whatever the text holds.
std::string PrivateTextFor(std::string_view text, std::string_view addressee);

// The text with the mode letter replaced, the way a reader finds it: the field before the first
// MESS field among the fields the game reads. A text without one is returned as it is.
std::string WithModeLetter(std::string_view text, std::string_view letter);

}  // namespace drex_host
