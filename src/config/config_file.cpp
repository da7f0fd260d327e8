#include "config/config_file.h"

#include <algorithm>

#include "config/config_session.h"

namespace {

constexpr int kListLimit = 100;  // indices 0..100 before any face list is loaded
constexpr int kDirectoryPos = 1;
constexpr char kFaceDirectoryKind = 'P';
constexpr char kOptionKind = 'O';

}  // namespace

std::vector<std::string> ConfigList(kListLimit + 1);
std::vector<int> ConfigListRecNo(kListLimit + 1, 0);
std::vector<std::string> ConfigListKind(kListLimit + 1, " ");
int ConfigListCount = 0;
std::string FaceDirectory;
std::string MusicSetting;

void ResetConfigState() {
  ConfigList.assign(kListLimit + 1, std::string());
  ConfigListRecNo.assign(kListLimit + 1, 0);
  ConfigListKind.assign(kListLimit + 1, " ");
  ConfigListCount = 0;
  FaceDirectory.clear();
  MusicSetting.clear();
}

ConfigRecord::ConfigRecord(std::string_view raw)
    : bytes_(raw.substr(0, std::min<std::size_t>(raw.size(), kConfigRecordLength))) {
  bytes_.resize(kConfigRecordLength, '\0');
}

ConfigRecord::ConfigRecord(char kind, std::string_view text) : bytes_(1, kind) {
  bytes_.append(text.substr(0, std::min<std::size_t>(text.size(), kTextWidth)));
  bytes_.resize(kConfigRecordLength, ' ');
}

std::string ConfigRecord::Text(int first, int width) const {
  const auto start = static_cast<std::size_t>(std::clamp(first, 0, kConfigRecordLength));
  return bytes_.substr(start, static_cast<std::size_t>(std::max(width, 0)));
}

long ConfigRecordCount(long lengthBytes) {
  const long whole = lengthBytes / kConfigRecordLength;
  const long rest = lengthBytes % kConfigRecordLength;
  constexpr long kHalf = kConfigRecordLength / 2;
  if (rest > kHalf || (rest == kHalf && whole % 2 == 1)) return whole + 1;
  return whole;
}

void LoadFaceDirectory() {
  ConfigSession config;
  const long n = config.RecordCount();
  for (long r = 1; r <= n; ++r) {
    const ConfigRecord record = config.Read(r);
    if (record.kind() != kFaceDirectoryKind) continue;
    // Every "P" record overwrites the last one: the last in the file wins.
    std::string directory = record.Text(kDirectoryPos, ConfigRecord::kTextWidth);
    directory.erase(directory.find_last_not_of(' ') + 1);
    FaceDirectory = std::move(directory);
  }
  config.Close();
}

std::string ReadFirstRecordText(char kind) {
  std::string text(kFirstMatchWidth, ' ');
  ConfigSession config;
  const long n = config.RecordCount();
  for (long r = 1; r <= n; ++r) {
    const ConfigRecord record = config.Read(r);
    if (record.kind() == kind) {
      text = record.Text(1, kFirstMatchWidth);
      break;
    }
  }
  config.Close();
  return text;
}

void ReadMusicSetting() {
  MusicSetting = ReadFirstRecordText(kOptionKind);
}
