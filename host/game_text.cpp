#include "host/game_text.h"

#include <cstddef>
#include <set>

#include "exchange/game_restore.h"
#include "exchange/incoming_file.h"
#include "exchange/message_text.h"
#include "platform/fixed_record.h"
#include "platform/text.h"
#include "rules/game_state.h"

namespace drex_host {

GameTextSummary SummariseGameText(std::string_view text) {
  // The text as the incoming record's text field holds it, then read by the game's own steps.
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInText, text);
  TextFields fields = SplitFields(record.Get(kInText));

  // In the game's order: the date and identifier before the restore (a mail run keeps them),
  // the move count after it (the composer counts on from it).
  GameTextSummary summary;
  summary.date = std::string(FieldOf(fields.lines, kGameDateField));
  summary.ident = std::string(FieldOf(fields.lines, kGameIdentField));
  summary.modeLetter = ModeLetterIn(fields.lines, fields.count, "");

  PlayerSlots players;
  ResetPlayerSlots(players);
  RestorePlayersInto(fields.lines, fields.count, players);
  for (std::size_t slot = 1; slot <= 4; ++slot) {
    const std::string name = RightTrimmed(players.name[slot]);
    if (!name.empty()) summary.players.push_back(name);
  }

  BoardRows board;
  ClearBoardRows(board);
  summary.pieceCount = static_cast<int>(RestoreBoardInto(fields.lines, fields.count, board).size());
  summary.moveCount = DecimalValue(FieldOf(fields.lines, kMoveCountField));
  return summary;
}

std::string PrivateTextFor(std::string_view text, std::string_view addressee) {
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInText, text);
  // What the game reads is a prefix of the text: cut to the field and right-trimmed.
  const std::string read = record.Get(kInText);
  const TextFields fields = SplitFields(read);
  const int count = fields.count;
  const auto field = [&](int k) { return FieldOf(fields.lines, k); };
  const std::string reader = RightTrimmed(addressee);

  std::set<int> kept = {1, 2, 3, 4, 5, kMessageLineLimit};
  std::set<int> hidden;
  bool mode_found = false;
  bool last_move_found = false;
  for (int i = 1; i <= count; ++i) {
    const std::string_view f = field(i);
    if (IsMessField(f)) {
      kept.insert(i);
      if (!mode_found) kept.insert(i - 1);
      mode_found = true;
      const int n = DigitsValue(f);
      for (int k = 1; k <= n && i + 3 * k - 1 <= count; ++k) {
        const int to = i + 3 * k - 1;
        kept.insert(to);
        const std::string name = RightTrimmed(field(to));
        const bool shown = name == kAllPlayers || (!reader.empty() && name == reader);
        (shown ? kept : hidden).insert(to + 1);
      }
    }
    if (Contains(f, kPlayKeyword)) {
      kept.insert(i);
      const int n = DigitsValue(f);
      for (int k = 1; k <= n && i + 2 * k - 1 <= count; ++k) {
        kept.insert(i + 2 * k - 1);
        kept.insert(i + 2 * k);
      }
    }
    if (Contains(f, kGameKeyword)) {
      for (int k = i; k <= i + 79 && k <= count; ++k) kept.insert(k);
    }
    if (Contains(f, kLastMoveKeyword) && !last_move_found) {
      kept.insert(i);
      last_move_found = true;
    }
  }

  std::string out(text);
  std::size_t start = 0;  // where field k begins in `read`
  for (int k = 1; k <= count && start <= read.size(); ++k) {
    std::size_t end = read.find(kFieldSeparator, start);
    if (end == std::string::npos) end = read.size();
    if (hidden.count(k) != 0 && kept.count(k) == 0)
      out.replace(start, end - start, end - start, ' ');
    start = end + 1;
  }
  return out;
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
