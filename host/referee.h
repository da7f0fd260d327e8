#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/mail_message.h"

// The host as referee: whether a turn that reached this installation may be played, judged
// against what the installation knows of the game. The game text carries no check of its own,
// so a turn is taken only from the player whose move it was, as the next move, on the board the
// game left, with the game's own reader and rules. Plain values in, one line out: the caller
// finds what is known (history, books, roster) and decides what to do with a refusal.
namespace drex_host {

// What this installation last saw of one game, from its history.
struct KnownGame {
  std::string lastText;   // the text of the last turn it saw or sent
  int lastMove = 0;       // that turn's move count
  bool finished = false;  // it saw or sent the game's result
  // For each move taken, the digest of the turn's text (MessageDigest): a turn whose text has
  // the same digest is the same turn again, any other is a second turn for that move.
  std::map<int, std::string> takenDigests;
};

// Why the turn must not be played, or "" when it may. `digest` is the digest of the turn's text,
// as `takenDigests` holds them. `known` is nothing for a game this installation has never seen:
// it is joined at move 1 and takes the board from it. `rosterAddress` is the address the
// roster gives the player the turn names, nothing when none is known yet.
//
// The first check that fails is named, in this order:
//   1. the sender: the From address is the roster's;
//   2. the next turn: move 1 of a game new here, else one more than the last move seen, or for a
//      result the same (the game does not count the move that ends it), and no result seen; a
//      turn for a move taken already is named a replay or a fork, and the first one stands;
//   3. the headers against the text: the game, the move count, the kind and the mode letter;
//   4. the players (two to four different names), the same players in the same order as the
//      known text's, and its first fields and date unchanged;
//   5. the mover: one of the players, the one whose turn it was (slot 1 makes move 1, each move
//      passes to the next slot), and the next player the one after him (none for a result);
//   6. the board: the known board plus the mover's piece at the bottom of the column the last
//      move names, and nothing else, written as it lies (no piece above a hole);
//   7. the end: a result shows four or more of the mover's pieces in a line through that piece,
//      or a full board; a play or a move shows neither.
// The reason is one line, its figures given, every text from the mail escaped.
std::string RefereeRefusal(const TurnMessage& turn, std::string_view digest,
                           const std::optional<KnownGame>& known,
                           const std::optional<std::string>& rosterAddress);

}  // namespace drex_host
