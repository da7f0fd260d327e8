/*
 * Loads record 1 of the incoming file into InRecord, then either runs the new-game set-up or cuts
 * the record's text into numbered fields, depending on its subject.
 */
#include "incoming/incoming_file.h"

#include <string>

#include "incoming/incoming_state.h"
#include "incoming/message_text.h"
#include "incoming/new_game.h"
#include "platform/record_file.h"

FixedRecord InRecord(kIncomingRecordLength);

void ReadIncomingGame() {
  InRecord = FixedRecord(RecordFile::Open(kIncomingFilePath, kIncomingRecordLength).Read(1),
                         kIncomingRecordLength);
  RecordFile::CloseAll();
  if (IsNewGame()) {
    SetUpNewMailGame();
  } else {
    SplitMessageText();
  }
}

bool IsNewGame() {
  return InRecord.Get(kInSubject) == kNewGameSubject;
}

void SplitMessageText() {
  const std::string text = InRecord.Get(kInText);
  MessageLines.assign(kMessageLineLimit + 1, std::string());
  // Counting starts at 1 because text without a separator is still one field, even when empty; one
  // separator makes 2.
  MessageLineCount = 1;
  for (const char c : text) {
    if (c == kFieldSeparator) {
      // The table holds 1000 fields; what follows the 1000th is dropped.
      if (MessageLineCount == kMessageLineLimit) break;
      ++MessageLineCount;
    } else {
      MessageLines[static_cast<std::size_t>(MessageLineCount)] += c;
    }
  }
}
