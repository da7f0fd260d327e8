/*
 * Holds the configuration's shared lists and settings, and fills FaceDirectory and MusicSetting
 * from the file. Both readers open a ConfigSession and pass ForEachRecord a visitor whose return
 * value says whether to go on, then close the session.
 */
#include "config/config_file.h"

#include "config/config_session.h"
#include "config/local_user.h"
#include "platform/text.h"

namespace {

constexpr int kListLimit = 100;  // indices 0..100 before any face list is loaded

}  // namespace

std::vector<std::string> ConfigList;
std::vector<int> ConfigListRecNo;
std::vector<std::string> ConfigListKind;
int ConfigListCount = 0;
std::string FaceDirectory;
std::string MusicSetting;

void ResetConfigState() {
  LocalUserName = std::string(kFirstMatchText.width, ' ');
  ConfigList.assign(kListLimit + 1, std::string());
  ConfigListRecNo.assign(kListLimit + 1, 0);
  ConfigListKind.assign(kListLimit + 1, " ");
  ConfigListCount = 0;
  FaceDirectory.clear();
  MusicSetting.clear();
}

ConfigRecord::ConfigRecord(char kind) : FixedRecord(kConfigRecordLength) {
  Set(kKindField, std::string_view(&kind, 1));
}

long ConfigRecordCount(long lengthBytes) {
  const long whole = lengthBytes / kConfigRecordLength;
  const long rest = lengthBytes % kConfigRecordLength;
  constexpr long kHalf = kConfigRecordLength / 2;
  // At an exact half only an odd whole goes up: 120 bytes give whole 1, rest 40, so 2; 200 give
  // whole 2, rest 40, so 2.
  if (rest > kHalf || (rest == kHalf && whole % 2 == 1)) return whole + 1;
  return whole;
}

void LoadFaceDirectory() {
  ConfigSession config;
  config.ForEachRecord([](long, const ConfigRecord& record) {
    // Every "P" record overwrites the last one: the last in the file wins.
    if (record.kind() == kFaceDirectoryKind) FaceDirectory = record.Get(kFaceDirectoryText);
    return true;
  });
  config.Close();
}

std::string ReadFirstRecordText(char kind) {
  std::string text(kFirstMatchText.width, ' ');
  ConfigSession config;
  config.ForEachRecord([&](long, const ConfigRecord& record) {
    if (record.kind() != kind) return true;
    // The text is copied out because the session reuses one record for every visit; returning
    // false then makes the first match win.
    text = record.Raw(kFirstMatchText);
    return false;
  });
  config.Close();
  return text;
}

void ReadMusicSetting() {
  MusicSetting = ReadFirstRecordText(kOptionKind);
}
