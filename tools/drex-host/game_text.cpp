#include "drex-host/game_text.h"

#include <cstddef>

#include "game/all_state.h"
#include "game/game_state.h"
#include "incoming/game_restore.h"
#include "incoming/incoming_file.h"
#include "incoming/incoming_state.h"
#include "incoming/message_text.h"
#include "platform/text.h"

namespace drex_host {

GameTextSummary SummariseGameText(std::string_view text) {
  ResetSharedState();
  InRecord.Set(kInText, text);
  SplitMessageText();
  ReadModeLetter();
  RestorePlayers();

  GameTextSummary summary;
  summary.date = std::string(MessageLine(kGameDateField));
  summary.ident = std::string(MessageLine(kGameIdentField));
  summary.moveCount = DecimalValue(MessageLine(kMoveCountField));
  summary.modeLetter = ModeLetter;
  for (int slot = 1; slot <= 4; ++slot) {
    const std::string name = RightTrimmed(PlayerTable.name[static_cast<std::size_t>(slot)]);
    if (!name.empty()) summary.players.push_back(name);
  }
  // Cells as the game's board restore reads them: the last character of the GAME field, then
  // one field per cell, a piece only when the field is exactly one of "1".."4".
  for (int i = 1; i <= MessageLineCount; ++i) {
    const std::string_view field = MessageLine(i);
    if (!Contains(field, kGameKeyword)) continue;
    const auto is_piece = [](std::string_view cell) {
      return cell.size() == 1 && cell[0] >= '1' && cell[0] <= '4';
    };
    summary.pieceCount = is_piece(field.substr(field.size() - 1)) ? 1 : 0;
    for (int cell = 2; cell <= kBoardCells; ++cell) {
      if (is_piece(MessageLine(i + cell - 1))) ++summary.pieceCount;
    }
  }
  return summary;
}

std::string WithModeLetter(std::string_view text, std::string_view letter) {
  // Field k runs from starts[k - 1] to the next separator; only the fields the game keeps count.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size() && starts.size() < kMessageLineLimit; ++i) {
    if (text[i] == kFieldSeparator) starts.push_back(i + 1);
  }
  const auto field_end = [&](std::size_t k) {
    const std::size_t end = text.find(kFieldSeparator, starts[k]);
    return end == std::string_view::npos ? text.size() : end;
  };
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::string_view field = text.substr(starts[k], field_end(k) - starts[k]);
    if (!IsMessField(field)) continue;
    // Field 0 of the game's table is always empty and is not in the text.
    if (k == 0) return std::string(text);
    const std::size_t begin = starts[k - 1];
    std::string changed(text.substr(0, begin));
    changed += letter;
    changed += text.substr(field_end(k - 1));
    return changed;
  }
  return std::string(text);
}

}  // namespace drex_host
