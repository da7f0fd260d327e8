#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/message_text.h"

// Writing the game message text that goes out with a move: the fields in their order, joined by
// ":", from the shared game state and the messages the local user wrote.

// A message: three lines of exactly kMessageLineWidth (40) characters, blank lines all spaces.
using MessageBody = std::array<std::string, 3>;
MessageBody BlankMessage();

// Another player of the game, as the composer offers and addresses them.
struct OtherPlayer {
  std::string name;      // right-trimmed, then padded with spaces to 25 characters
  std::string answered;  // "Y": may be sent a private message
  MessageBody message;
};

// What the local user wrote: the message to all and one message per other player, in slot order.
struct OutgoingMessages {
  MessageBody toAll;
  std::vector<OtherPlayer> otherPlayers;  // at most three
};

// The whole text: fields 1 and 2 and the move count (field 5) from `MessageLines`, then the date,
// identifier and mode letter given, the message blocks (sender: the name of `CurrentPlayer`),
// the players of slots 1..`PlayerCount` with their flags, the 80 cells of `Board`, the column
// `CurrentColumn` and the end field. Not cut: the outgoing record cuts it at 1500, so copied
// fields longer than this program writes (fields 1 and 2 of more than 491 characters in a game
// of four, names of more than 25) lose the end of the text. Kept: the record's layout is fixed,
// and the host keeps a new game's first fields short enough.
std::string AssembleGameText(const OutgoingMessages& messages, std::string_view date,
                             std::string_view ident, std::string_view modeLetter);
