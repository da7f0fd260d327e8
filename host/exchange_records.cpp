/*
 * Builds the fixed-length records that start a game or carry a turn into it, hands one over as the
 * incoming file, and then tells whether a run left a new outgoing record. OutgoingWatch must be
 * constructed before the run and asked after it, since its constructor takes the bytes and sets
 * the time that WrittenRecord compares against. Faults found here are thrown, while an absent or
 * untouched outgoing file is an ordinary empty result.
 */
#include "host/exchange_records.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "exchange/incoming_file.h"
#include "exchange/outgoing_file.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "platform/text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// The mark set on the outgoing file before a run: midnight of 1 January 1980 (UTC), the first
// time a DOS file can have.
constexpr std::time_t kBeforeRunMark = 315532800;
// More than any outgoing file the game writes; a file beyond is not a record of the game's.
constexpr std::size_t kOutgoingLimitBytes = 1024 * 1024;

// Compares the nanoseconds too, so a time within the mark's own second does not pass for the mark.
// A file that cannot be examined throws instead of counting as unmarked.
bool IsMarked(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) ThrowFileError("Cannot read", file, errno);
  return info.st_mtim.tv_sec == kBeforeRunMark && info.st_mtim.tv_nsec == 0;
}

void RefuseInNewGameField(std::string_view text, std::string_view what) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ':') {
      throw HostError("The " + std::string(what) +
                      " of a new game cannot hold \":\", which would split the game's fields");
    }
    // The byte is compared unsigned: where char is signed, bytes from 0x80 up would be negative
    // and refused as control characters.
    if (byte < 0x20 || byte == 0x7F) {
      throw HostError("The " + std::string(what) +
                      " of a new game cannot hold a control character");
    }
  }
}

}  // namespace

// Both parts are trimmed first, so trailing blanks count towards neither limit and are not
// refused.
FixedRecord NewGameRecord(std::string_view text, std::string_view sender) {
  const std::string trimmed_text = RightTrimmed(text);
  const std::string trimmed_sender = RightTrimmed(sender);
  RefuseInNewGameField(trimmed_text, "text");
  RefuseInNewGameField(trimmed_sender, "sender");
  if (trimmed_sender.size() > kInSenderName.width) {
    throw HostError("The sender of a new game has at most " + std::to_string(kInSenderName.width) +
                    " characters");
  }
  // The limit is on the sum: with 491, a text of 480 and a sender of 11 fit, and one more
  // character in either is refused.
  if (trimmed_text.size() + trimmed_sender.size() > kNewGameFieldsLimit) {
    throw HostError("The text and the sender of a new game have " +
                    std::to_string(trimmed_text.size() + trimmed_sender.size()) +
                    " characters together; at most " + std::to_string(kNewGameFieldsLimit) +
                    " fit, or the end of the game's text is cut");
  }
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInSubject, kNewGameSubject);
  record.Set(kInSenderName, trimmed_sender);
  record.Set(kInText, trimmed_text);
  return record;
}

// Nothing is trimmed or refused here, unlike in NewGameRecord: a running game's text has ":"
// between its fields.
FixedRecord TurnRecord(std::string_view subject, std::string_view sender, std::string_view text) {
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInSubject, subject);
  record.Set(kInSenderName, sender);
  record.Set(kInText, text);
  return record;
}

void WriteIncomingRecord(const Installation& installation, const FixedRecord& record) {
  // Whole, but not flushed: the record is written anew before every run, and the run reads it
  // at once.
  WriteFileAtomically(installation.incomingFile(), record.bytes(), Flush::kNo);
}

// The bytes are read before the time is set. With no file there is nothing to mark, and any file
// found later counts as written.
OutgoingWatch::OutgoingWatch(fs::path file) : file_(std::move(file)) {
  before_ = ReadFileIfPresent(file_, kOutgoingLimitBytes);
  if (!before_) return;
  // The first entry leaves the access time alone; the second sets the modification time to the
  // mark.
  const timespec times[2] = {{0, UTIME_OMIT}, {kBeforeRunMark, 0}};
  if (::utimensat(AT_FDCWD, file_.c_str(), times, 0) != 0) {
    ThrowFileError("Cannot mark", file_, errno);
  }
}

// Both tests are needed: a run that writes the same bytes again shows only in the time, and
// differing bytes count whatever the time says.
std::optional<FixedRecord> OutgoingWatch::WrittenRecord() const {
  const std::optional<std::string> after = ReadFileIfPresent(file_, kOutgoingLimitBytes);
  if (!after) return std::nullopt;
  if (before_ && *after == *before_ && IsMarked(file_)) return std::nullopt;
  // This also catches a file the run emptied, reported as 0 bytes.
  if (after->size() < static_cast<std::size_t>(kOutgoingRecordLength)) {
    throw HostError("The game left an incomplete outgoing record (" +
                    std::to_string(after->size()) + " of " + std::to_string(kOutgoingRecordLength) +
                    " bytes): " + file_.string());
  }
  return FixedRecord(*after, kOutgoingRecordLength);
}

}  // namespace drex_host
