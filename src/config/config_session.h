#pragma once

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

  void Close() {
    open_ = false;
    RecordFile::CloseAll();
  }

 private:
  RecordFile file_;
  bool open_ = true;
};
