#include "exchange/game_restore.h"

#include <algorithm>
#include <string>

#include "config/local_user.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "platform/text.h"

namespace {

// The empty cells at the top of the column: 8 for an empty column, 0 for a full one.
int FreeCellsAtTop(const BoardRows& board, int column) {
  int free = 0;
  while (free < kBoardRows &&
         board[static_cast<std::size_t>(free + 1)][static_cast<std::size_t>(column - 1)] == ' ') {
    ++free;
  }
  return free;
}

// The slot digit of a cell field, or 0 when the field is not exactly one of "1".."4".
int PieceOwner(std::string_view cell) {
  if (cell.size() != 1 || cell[0] < '1' || cell[0] > '4') return 0;
  return cell[0] - '0';
}

}  // namespace

std::string ModeLetterIn(const std::vector<std::string>& lines, int count,
                         std::string_view unchanged) {
  for (int i = 1; i <= count; ++i) {
    if (IsMessField(FieldOf(lines, i))) return std::string(FieldOf(lines, i - 1));
  }
  return std::string(unchanged);
}

void RestorePlayersInto(const std::vector<std::string>& lines, int count, PlayerSlots& players) {
  for (int i = 1; i <= count; ++i) {
    if (!Contains(FieldOf(lines, i), kPlayKeyword)) continue;
    for (std::size_t s = 1; s <= 4; ++s) {
      players.name[s] = std::string(kNameWidth, ' ');
      players.takingPart[s] = 0;
    }
    // A count beyond the four slots fills the four slots.
    const int n = std::min(DigitsValue(FieldOf(lines, i)), 4);
    for (int k = 1; k <= n; ++k) {
      const auto slot = static_cast<std::size_t>(k);
      players.name[slot] = std::string(FieldOf(lines, i + 2 * k - 1));
      players.takingPart[slot] = 1;
      players.answered[slot] = std::string(FieldOf(lines, i + 2 * k));
    }
  }
}

std::vector<RestoredPiece> RestoreBoardInto(std::vector<std::string>& lines, int count,
                                            BoardRows& board) {
  std::vector<RestoredPiece> pieces;
  int c = kBoardColumns + 1;
  for (int i = 1; i <= count; ++i) {
    if (!Contains(FieldOf(lines, i), kGameKeyword)) continue;
    // The keyword shares its field with cell 1.
    std::string& first = lines[static_cast<std::size_t>(i)];
    first = first.substr(first.size() - 1);
    // Cell j - i + 1 lies in column c: the bottom row comes first, its column 10 first.
    for (int j = i + kBoardCells - 1; j >= i; --j) {
      c = c - 1;
      if (c == 0) c = kBoardColumns;
      const int landing = FreeCellsAtTop(board, c);
      const int owner = PieceOwner(FieldOf(lines, j));
      if (landing == 0 || owner == 0) continue;
      board[static_cast<std::size_t>(landing)][static_cast<std::size_t>(c - 1)] =
          static_cast<char>('0' + owner);
      pieces.push_back({c, landing, owner});
    }
  }
  return pieces;
}

void ReadModeLetter() {
  ModeLetter = ModeLetterIn(MessageLines, MessageLineCount, ModeLetter);
}

void RestorePlayers() {
  RestorePlayersInto(MessageLines, MessageLineCount, PlayerTable);
}

void FindLocalPlayer() {
  ReadLocalUserName();
  for (int s = 1; s <= 4; ++s) {
    if (IsLocalUser(PlayerTable.name[static_cast<std::size_t>(s)])) CurrentPlayer = s;
  }
  PlayerCount = 0;
  for (int s = 1; s <= 4; ++s) {
    if (!RightTrimmed(PlayerTable.name[static_cast<std::size_t>(s)]).empty()) PlayerCount = s;
  }
  PlayerCountText = std::to_string(PlayerCount);
}
