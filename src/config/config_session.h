#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "platform/errors.h"
#include "platform/record_file.h"

// The configuration file open for one operation. Close() ends the operation normally and
// reports a failed flush. If a fault is already on its way, the destructor closes the files
// quietly so that the first fault is the one reported.
class ConfigSession {
 public:
  ConfigSession() : file_(RecordFile::Open(kConfigFilePath, kConfigRecordLength)) {}
  ConfigSession(const ConfigSession&) = delete;
  ConfigSession& operator=(const ConfigSession&) = delete;
  ~ConfigSession() {
    if (!open_) return;
    try {
      RecordFile::CloseAll();
    } catch (const FatalError&) {
      // The fault that left the operation early is the one to report.
    }
  }

  long RecordCount() const { return ConfigRecordCount(file_.Length()); }
  ConfigRecord Read(long recNo) const { return ConfigRecord(file_.Read(recNo)); }
  void Write(long recNo, const ConfigRecord& record) const { file_.Write(recNo, record.bytes()); }

  // Calls visit(recNo, record) for records 1 to RecordCount() in order, as Read would give
  // them (the record is valid during the call only), until it returns false. The file is read in
  // large blocks: a registry of millions of records takes a few thousand reads, not one per record.
  template <class Visit>
  void ForEachRecord(Visit visit) const {
    constexpr long kBlockRecords = 4096;  // 320 KiB a read
    const long n = RecordCount();
    // One record, its bytes replaced for each visit, rather than a new one each time.
    ConfigRecord record{std::string_view()};
    for (long first = 1; first <= n; first += kBlockRecords) {
      const long count = std::min(kBlockRecords, n - first + 1);
      const std::string block = file_.ReadRecords(first, count);
      for (long i = 0; i < count; ++i) {
        record.Assign(std::string_view(block).substr(
            static_cast<std::size_t>(i) * kConfigRecordLength, kConfigRecordLength));
        if (!visit(first + i, std::as_const(record))) return;
      }
    }
  }

  void Close() {
    open_ = false;
    RecordFile::CloseAll();
  }

 private:
  RecordFile file_;
  bool open_ = true;
};
