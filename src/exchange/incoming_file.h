#pragma once

#include <string_view>

#include "platform/fixed_record.h"

// The incoming game file \DREX\DREX-IN.DAT: one 1676-byte record that the host leaves before
// it starts a mail run, either a request for a new game or a game in progress.

inline constexpr std::string_view kIncomingFilePath = "\\DREX\\DREX-IN.DAT";
inline constexpr int kIncomingRecordLength = 1676;

// clang-format off
// The fields of the record; the bytes between them are the host's and are kept as they are.
inline constexpr RecordField kInPacketName {0, 12};
inline constexpr RecordField kInSubject    {40, 25};
inline constexpr RecordField kInSenderName {65, 25};
inline constexpr RecordField kInText       {146, 1500};
inline constexpr RecordField kInMailCode   {1673, 3};
// clang-format on

inline constexpr std::string_view kNewGameSubject = "NEW GAME";

// Record 1 of the incoming file as last read.
extern FixedRecord InRecord;

// Reads record 1 of the incoming file into InRecord.
void ReadIncomingRecord();

// The record asks for a new game: its subject, right-trimmed, is exactly "NEW GAME".
bool IsNewGame();

// Cuts the right-trimmed text of InRecord at every ":" into MessageLines 1..MessageLineCount.
// Empty fields stay; nothing is trimmed. Fields beyond the 1000th are not stored.
void SplitMessageText();
