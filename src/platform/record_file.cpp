#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/posix_file.h"
#include "platform/text.h"

namespace {

constexpr mode_t kNewFileMode = 0644;

struct OpenRecordFile {
  platform::UniqueFd fd;
  std::string dos_path;
  int record_length;
  // Written since it was opened: only then is it flushed when closed, so a file that is only
  // read (the configuration file, several times a run) costs no flush.
  bool written = false;
};

// The files opened since the last CloseAll, slot `first_slot` first. Slots are never reused, so
// a handle kept past CloseAll can never reach a file opened after it; CloseAll drops the closed
// files and moves `first_slot` past them, so a long run of opens and closes holds no more than
// the files open now.
struct OpenFileTable {
  int first_slot = 0;
  std::vector<std::unique_ptr<OpenRecordFile>> files;
};
OpenFileTable& OpenFiles() {
  static OpenFileTable table;
  return table;
}

OpenRecordFile& FileAt(int slot) {
  const OpenFileTable& table = OpenFiles();
  const long long index = static_cast<long long>(slot) - table.first_slot;
  if (index < 0 || static_cast<unsigned long long>(index) >= table.files.size() ||
      !table.files[static_cast<std::size_t>(index)]) {
    throw FatalError{"Bad file number", ""};
  }
  return *table.files[static_cast<std::size_t>(index)];
}

off_t RecordOffset(const OpenRecordFile& file, long n) {
  const auto length = static_cast<std::int64_t>(file.record_length);
  const std::int64_t last_start = std::numeric_limits<off_t>::max() - length;
  if (n < 1 || static_cast<std::int64_t>(n - 1) > last_start / length) {
    throw FatalError{"Bad record number", file.dos_path};
  }
  return static_cast<off_t>((n - 1) * length);
}

// Reads up to size bytes at offset, stopping at the end of the file; the rest stays as it is.
int ReadAt(int fd, char* data, std::size_t size, off_t offset) {
  std::size_t got = 0;
  return platform::ReadUpTo(fd, data, size, got, offset);
}

// Undoes a write that failed part-way: the old bytes go back and the file its old size. Best
// effort only, since the failed write is what gets reported.
void RestoreRecord(int fd, std::string_view old_bytes, off_t offset, off_t old_size) {
  platform::WriteAll(fd, old_bytes, offset);
  if (::ftruncate(fd, old_size) != 0) {
    // Nothing more can be done: the file may stay longer than it was.
  }
}

}  // namespace

RecordFile RecordFile::Open(std::string_view dosPath, int recordLength) {
  if (recordLength < 1) throw FatalError{"Bad record length", std::string(dosPath)};
  std::optional<struct stat> entry;
  const std::string host_path = platform::ResolveDosPathText(dosPath, entry);
  platform::UniqueFd fd = platform::OpenFile(host_path.c_str(), O_RDWR | O_CREAT, kNewFileMode);
  if (!fd.valid()) platform::ThrowDosError(errno, dosPath, false, host_path);

  OpenFileTable& table = OpenFiles();
  table.files.push_back(std::make_unique<OpenRecordFile>(
      OpenRecordFile{std::move(fd), std::string(platform::DosName(dosPath)), recordLength}));
  return RecordFile(table.first_slot + static_cast<int>(table.files.size() - 1));
}

std::string RecordFile::Read(long n) const {
  return ReadRecords(n, 1);
}

std::string RecordFile::ReadRecords(long first, long count) const {
  const OpenRecordFile& file = FileAt(slot_);
  const off_t offset = RecordOffset(file, first);
  if (count < 1 || count > kMaxRecordsPerRead) throw FatalError{"Bad record number", file.dos_path};
  RecordOffset(file, first + count - 1);  // the last one must have a place too
  std::string records(
      static_cast<std::size_t>(file.record_length) * static_cast<std::size_t>(count), '\0');
  if (const int error = ReadAt(file.fd.get(), records.data(), records.size(), offset)) {
    platform::ThrowDosError(error, file.dos_path, false);
  }
  return records;
}

void RecordFile::Write(long n, std::string_view record) const {
  OpenRecordFile& file = FileAt(slot_);
  const off_t offset = RecordOffset(file, n);
  const std::string bytes = PaddedOrCut(record, static_cast<std::size_t>(file.record_length));

  struct stat before {};
  if (::fstat(file.fd.get(), &before) != 0) platform::ThrowDosError(errno, file.dos_path, false);
  // What the record's place holds now, to put back if the write fails half-way.
  std::string old_bytes;
  const bool regular = S_ISREG(before.st_mode);
  if (regular && offset < before.st_size) {
    old_bytes.resize(
        static_cast<std::size_t>(std::min<off_t>(before.st_size - offset, file.record_length)));
    if (const int error = ReadAt(file.fd.get(), old_bytes.data(), old_bytes.size(), offset)) {
      platform::ThrowDosError(error, file.dos_path, false);
    }
  }

  file.written = true;
  if (const int error = platform::WriteAll(file.fd.get(), bytes, offset)) {
    if (regular) RestoreRecord(file.fd.get(), old_bytes, offset, before.st_size);
    platform::ThrowDosError(error, file.dos_path, false);
  }
}

long RecordFile::Length() const {
  const OpenRecordFile& file = FileAt(slot_);
  struct stat status {};
  if (::fstat(file.fd.get(), &status) != 0) platform::ThrowDosError(errno, file.dos_path, false);
  return static_cast<long>(status.st_size);
}

int RecordFile::recordLength() const {
  return FileAt(slot_).record_length;
}

void RecordFile::CloseAll() {
  // Every file is closed even when one fails; the first failure is reported afterwards.
  std::optional<FatalError> first_failure;
  auto note_failure = [&](int error, const std::string& dos_path) {
    if (!first_failure)
      first_failure = FatalError{platform::DosErrorMessage(error, false), dos_path};
  };
  OpenFileTable& table = OpenFiles();
  for (std::unique_ptr<OpenRecordFile>& file : table.files) {
    if (!file) continue;
    // EINVAL and EROFS: a device such as /dev/null that has nothing to flush.
    if (file->written && ::fsync(file->fd.get()) != 0 && errno != EINVAL && errno != EROFS) {
      note_failure(errno, file->dos_path);
    }
    if (!file->fd.Close() && errno != EINTR) note_failure(errno, file->dos_path);
    file.reset();
  }
  table.first_slot += static_cast<int>(table.files.size());
  table.files.clear();
  if (first_failure) throw std::move(*first_failure);
}
