#include <algorithm>
#include <string>

#include "config/config_file.h"
#include "config/config_session.h"

namespace {

constexpr char kPlayerKind = 'R';

// The text of a player record: flag, then the name space-padded or cut to 25 (the rest of the
// record is padded with spaces when it is built).
std::string PlayerText(char flag, std::string_view name) {
  std::string padded(name.substr(0, std::min<std::size_t>(name.size(), kRecordNameWidth)));
  padded.resize(kRecordNameWidth, ' ');
  return flag + padded;
}

void WritePlayerRecord(ConfigSession& config, long recNo, char flag, std::string_view name) {
  config.Write(recNo, ConfigRecord(kPlayerKind, PlayerText(flag, name)));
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
  const std::string name = config.Read(recNo).Text(kRecordNamePos, kRecordNameWidth);
  WritePlayerRecord(config, recNo, kDeletedFlag, name);
  config.Close();
}
