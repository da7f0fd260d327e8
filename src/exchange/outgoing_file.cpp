/*
 * Fills the shared outgoing record and writes it to the host's file, for a composed turn or an
 * abandoned one.
 */
#include "exchange/outgoing_file.h"

#include "platform/errors.h"
#include "platform/record_file.h"

FixedRecord OutRecord(kOutgoingRecordLength);

void WriteOutRecord(std::string_view text, std::string_view name, std::string_view kind) {
  OutRecord.Set(kOutText, text);
  OutRecord.Set(kOutName, name);
  OutRecord.Set(kOutKind, kind);
  RecordFile::Open(kOutgoingFilePath, kOutgoingRecordLength).Write(1, OutRecord.bytes());
  RecordFile::CloseAll();
}

void WriteCancelRecord() {
  WriteOutRecord("", "", kCancelKind);
  // The record has to be written before this, as the throw leaves the function.
  throw ProgramExit{0};
}
