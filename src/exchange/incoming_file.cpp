/*
 * Loads the host's record and cuts its text into the shared fields; ReadIncomingRecord has to run
 * first, because the other two functions look only at InRecord.
 */
#include "exchange/incoming_file.h"

#include <string>
#include <utility>

#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "platform/record_file.h"

FixedRecord InRecord(kIncomingRecordLength);

void ReadIncomingRecord() {
  InRecord = FixedRecord(RecordFile::Open(kIncomingFilePath, kIncomingRecordLength).Read(1),
                         kIncomingRecordLength);
  RecordFile::CloseAll();
}

bool IsNewGame() {
  return InRecord.Get(kInSubject) == kNewGameSubject;
}

void SplitMessageText() {
  TextFields fields = SplitFields(InRecord.Get(kInText));
  // Replaces the whole table, so no field of an earlier text remains.
  MessageLines = std::move(fields.lines);
  MessageLineCount = fields.count;
}
