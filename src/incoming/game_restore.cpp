#include "incoming/game_restore.h"

#include <algorithm>
#include <string>

#include "game/board_geometry.h"
#include "game/board_screen.h"
#include "game/game_state.h"
#include "incoming/incoming_state.h"
#include "incoming/message_text.h"
#include "outgoing/player_panel.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

constexpr int kLastMoveRingRadius = 3;

// The empty cells at the top of the column: 8 for an empty column, 0 for a full one.
int FreeCellsAtTop(int column) {
  int free = 0;
  while (free < kBoardRows &&
         Board[static_cast<std::size_t>(free + 1)][static_cast<std::size_t>(column - 1)] == ' ') {
    ++free;
  }
  return free;
}

// The slot digit of a cell field, or 0 when the field is not exactly one of "1".."4".
int PieceOwner(std::string_view cell) {
  if (cell.size() != 1 || cell[0] < '1' || cell[0] > '4') return 0;
  return cell[0] - '0';
}

// The piece falls from row 1 to its landing row, as the drop animation draws it, but without
// holding each step: the whole board comes back at once.
void DropRestoredPiece(int column, int landing, int owner) {
  const int colour = PlayerTable.colour[static_cast<std::size_t>(owner)];
  for (int m = 0; m < landing; ++m) {
    FillCell(m + 1, column, colour);
    if (m > 0) FillCell(m, column, kBlack);
  }
  Board[static_cast<std::size_t>(landing)][static_cast<std::size_t>(column - 1)] =
      static_cast<char>('0' + owner);
  ++PieceCount;
}

}  // namespace

void ReadModeLetter() {
  for (int i = 1; i <= MessageLineCount; ++i) {
    if (IsMessField(MessageLine(i))) {
      ModeLetter = std::string(MessageLine(i - 1));
      return;
    }
  }
}

void RestorePlayers() {
  for (int i = 1; i <= MessageLineCount; ++i) {
    if (!Contains(MessageLine(i), kPlayKeyword)) continue;
    for (int s = 1; s <= 4; ++s) {
      PlayerTable.name[static_cast<std::size_t>(s)] = std::string(kNameWidth, ' ');
      PlayerTable.takingPart[static_cast<std::size_t>(s)] = 0;
    }
    // A count beyond the four slots fills the four slots.
    const int n = std::min(DigitsValue(MessageLine(i)), 4);
    for (int k = 1; k <= n; ++k) {
      PlayerTable.name[static_cast<std::size_t>(k)] = std::string(MessageLine(i + 2 * k - 1));
      PlayerTable.takingPart[static_cast<std::size_t>(k)] = 1;
      PlayerTable.answered[static_cast<std::size_t>(k)] = std::string(MessageLine(i + 2 * k));
    }
  }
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

void RestoreBoard() {
  PieceCount = 0;
  int c = kBoardColumns + 1;
  for (int i = 1; i <= MessageLineCount; ++i) {
    if (!Contains(MessageLine(i), kGameKeyword)) continue;
    // The keyword shares its field with cell 1.
    std::string& first = MessageLines[static_cast<std::size_t>(i)];
    first = first.substr(first.size() - 1);
    // Cell j - i + 1 lies in column c: the bottom row comes first, its column 10 first.
    for (int j = i + kBoardCells - 1; j >= i; --j) {
      c = c - 1;
      if (c == 0) c = kBoardColumns;
      const int landing = FreeCellsAtTop(c);
      const int owner = PieceOwner(MessageLine(j));
      if (landing > 0 && owner != 0) DropRestoredPiece(c, landing, owner);
    }
  }
}

void MarkLastMove() {
  for (int i = 1; i <= MessageLineCount; ++i) {
    if (!Contains(MessageLine(i), kLastMoveKeyword)) continue;
    const int c = LastMoveColumn(MessageLine(i));
    // A column beyond the board has no piece to ring.
    if (c < 1 || c > kBoardColumns) return;
    for (int r = 1; r <= kBoardRows; ++r) {
      if (Board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)] != ' ') {
        const auto [x, y] = CellCentre(r, c);
        DrawCircle(x, y, kLastMoveRingRadius, kBlack);
        return;
      }
    }
    return;
  }
}
