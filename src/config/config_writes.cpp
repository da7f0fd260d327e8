#include <string>

#include "config/config_file.h"
#include "config/config_session.h"

namespace {

// A player record: the flag, then the name space-padded or cut to 25; the rest blank.
void WritePlayerRecord(ConfigSession& config, long recNo, char flag, std::string_view name) {
  ConfigRecord record(kPlayerKind);
  record.Set(kDeletedFlag, std::string_view(&flag, 1));
  record.Set(kRecordName, name);
  config.Write(recNo, record);
}

}  // namespace

void AppendPlayerRecord(std::string_view name) {
  ConfigSession config;
  // Kept on purpose: the rounded count decides the place, so a partial last record that the
  // count rounds away is overwritten, and one it rounds up to stays as every reader sees it.
  WritePlayerRecord(config, config.RecordCount() + 1, kInUseFlag, name);
  config.Close();
}

void RewritePlayerRecord(int recNo, std::string_view name) {
  ConfigSession config;
  WritePlayerRecord(config, recNo, kInUseFlag, name);
  config.Close();
}

void DeletePlayerRecord(int recNo) {
  ConfigSession config;
  const std::string name(config.Read(recNo).Raw(kRecordName));
  WritePlayerRecord(config, recNo, kDeletedFlagValue, name);
  config.Close();
}
