#pragma once

#include <string_view>

#include "platform/fixed_record.h"

// The outgoing game file \DREX\DREX-OUT.DAT: one 1526-byte record that the host takes after
// the run, the last thing a mail run writes, and at most once.

inline constexpr std::string_view kOutgoingFilePath = "\\DREX\\DREX-OUT.DAT";
inline constexpr int kOutgoingRecordLength = 1526;

// clang-format off
inline constexpr RecordField kOutText{0, 1500};
inline constexpr RecordField kOutName{1500, 25};  // who receives the game next
inline constexpr RecordField kOutKind{1525, 1};
// clang-format on

// The kinds: the game goes on, the game has ended, the turn was abandoned without a move.
inline constexpr std::string_view kGoesOnKind = "P";
inline constexpr std::string_view kResultKind = "R";
inline constexpr std::string_view kCancelKind = "C";

// The record as last written.
extern FixedRecord OutRecord;

// Fills the three fields (space-padded, cut at their widths) and writes the record as record 1,
// over the first 1526 bytes of the file (a longer file keeps the rest), flushed to disk.
void WriteOutRecord(std::string_view text, std::string_view name, std::string_view kind);

// Tells the host the turn was abandoned: a record of 1525 spaces and "C". Then ends the run.
[[noreturn]] void WriteCancelRecord();
