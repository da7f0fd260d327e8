#pragma once

#include <string>
#include <string_view>

// Files of fixed-length records on the DOS drive. Record n (from 1) occupies bytes
// (n-1)*length .. n*length-1. Failures are fatal: "File not found", "Path not found",
// "Disk full", "Bad file mode", "Permission denied", "Device I/O error", each with the path
// (taken up to its first NUL, as DOS takes a name).
class RecordFile {
 public:
  // Opens for reading and writing; a file that does not exist is created empty.
  static RecordFile Open(std::string_view dosPath, int recordLength);

  // Record n as `length` bytes; bytes beyond the end of the file read as NUL. Changes nothing.
  std::string Read(long n) const;
  // Records first .. first + count - 1 in one read, as Read would give them one after another;
  // for going through a large file in blocks. At most kMaxRecordsPerRead records.
  std::string ReadRecords(long first, long count) const;
  static constexpr long kMaxRecordsPerRead = 1L << 16;
  // Writes record n (the text space-padded or cut to the record length), extending the file.
  void Write(long n, std::string_view record) const;
  // The file's size in bytes.
  long Length() const;
  int recordLength() const;

  // Closes every open record file, flushing it to disk.
  static void CloseAll();

 private:
  explicit RecordFile(int slot) : slot_(slot) {}
  int slot_;
};
