#include "mail/board_restore.h"

#include <vector>

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "exchange/game_restore.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "rules/game_state.h"

namespace {

constexpr int kLastMoveRingRadius = 3;

// The piece falls from row 1 to its landing row, as the drop animation draws it, but without
// holding each step: the whole board comes back at once.
void DropRestoredPiece(const RestoredPiece& piece) {
  const int colour = PlayerTable.colour[static_cast<std::size_t>(piece.owner)];
  for (int m = 0; m < piece.row; ++m) {
    FillCell(m + 1, piece.column, colour);
    if (m > 0) FillCell(m, piece.column, kBlack);
  }
}

}  // namespace

void RestoreBoard() {
  const std::vector<RestoredPiece> pieces = RestoreBoardInto(MessageLines, MessageLineCount, Board);
  for (const RestoredPiece& piece : pieces) DropRestoredPiece(piece);
  PieceCount = static_cast<int>(pieces.size());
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
