/*
 * Builds the outgoing text in one pass from the shared game state and the user's messages. The
 * first five fields are read back by position and the later sections by keyword, so a missing or
 * extra separator shifts what the readers find. Nothing is written back, so players, board,
 * current player and column must be final before the call.
 */
#include "exchange/game_text_writer.h"

#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "platform/text.h"
#include "rules/game_state.h"

namespace {

constexpr char kSeparator = kFieldSeparator;
constexpr std::string_view kEndField = "STOP";

std::string Joined(const MessageBody& body) {
  return body[0] + body[1] + body[2];
}

// The name of slot s, right-trimmed.
std::string SlotName(int s) {
  return RightTrimmed(PlayerTable.name[static_cast<std::size_t>(s)]);
}

// A board cell as the text holds it: the owner's digit, "0" for an empty cell.
char CellCharacter(int row, int column) {
  const char c = Board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)];
  return c == ' ' ? '0' : c;
}

}  // namespace

MessageBody BlankMessage() {
  const std::string blank(kMessageLineWidth, ' ');
  return {blank, blank, blank};
}

std::string AssembleGameText(const OutgoingMessages& messages, std::string_view date,
                             std::string_view ident, std::string_view modeLetter) {
  const std::string sender = SlotName(CurrentPlayer);
  const std::string players = std::to_string(PlayerCount);
  std::string text;
  text += MessageLine(1);
  text += kSeparator;
  text += MessageLine(2);
  text += kSeparator;
  text += date;
  text += kSeparator;
  text += ident;
  text += kSeparator;
  text += MessageLine(kMoveCountField);
  text += kSeparator;
  text += modeLetter;
  text += kSeparator;
  // The mode letter has to be the field directly before this one: ModeLetterIn finds it by
  // stepping back from the first MESS field.
  text += std::string(kMessKeyword) + "=" + players;

  text += kSeparator + sender + kSeparator + std::string(kAllPlayers) + kSeparator +
          Joined(messages.toAll);
  for (const OtherPlayer& other : messages.otherPlayers) {
    text += kSeparator + sender + kSeparator + RightTrimmed(other.name) + kSeparator +
            Joined(other.message);
  }

  // With three players this is "PLAY=3" and six more fields, name and flag by turns, which
  // RestorePlayersInto reads at offsets 2k - 1 and 2k.
  text += kSeparator + std::string(kPlayKeyword) + players;
  for (int s = 1; s <= PlayerCount; ++s) {
    text +=
        kSeparator + SlotName(s) + kSeparator + PlayerTable.answered[static_cast<std::size_t>(s)];
  }

  // The keyword and the first cell share a field; every cell is followed by a separator.
  text += kSeparator + std::string(kGameKeyword);
  // Cells go out from the top row down, so row 8, column 10 is cell 80. The restore reads them
  // backwards, and each piece lands on those below it.
  for (int row = 1; row <= kBoardRows; ++row) {
    for (int column = 1; column <= kBoardColumns; ++column) {
      text += CellCharacter(row, column);
      text += kSeparator;
    }
  }
  text += std::string(kLastMoveKeyword) + std::to_string(CurrentColumn) + kSeparator;
  text += kEndField;
  return text;
}
