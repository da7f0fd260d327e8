#include <string>

#include "config/config_file.h"
#include "config/config_session.h"
#include "platform/text.h"

namespace {

// What a loader takes from the file and how it fills the lists.
struct ListLoader {
  std::string_view kinds;
  int limit;
  std::size_t blankWidth;
  std::string (*entry)(const ConfigRecord&);
  bool setsKinds;
};

std::string PlayerEntry(const ConfigRecord& record) {
  return std::string(record.Raw(kRecordName));
}

std::string FaceEntry(const ConfigRecord& record) {
  FixedRecord entry(kFaceEntryWidth);
  entry.Set(kFaceEntryName, record.Raw(kRecordName));
  entry.Set(kFaceEntryDot, ".");
  entry.Set(kFaceEntryBaseName, record.Raw(kFaceBaseName));
  return entry.bytes();
}

void LoadList(const ListLoader& loader) {
  const auto size = static_cast<std::size_t>(loader.limit) + 1;
  ConfigListCount = 0;
  ConfigList.assign(size, std::string(loader.blankWidth, ' '));
  ConfigList[0].clear();
  ConfigListRecNo.assign(size, 0);
  if (loader.setsKinds) ConfigListKind.assign(size, " ");

  ConfigSession config;
  config.ForEachRecord([&](long recNo, const ConfigRecord& record) {
    if (loader.kinds.find(record.kind()) == std::string_view::npos) return true;
    if (record.Raw(kDeletedFlag)[0] != kInUseFlag) return true;
    ++ConfigListCount;
    const auto i = static_cast<std::size_t>(ConfigListCount);
    ConfigList[i] = loader.entry(record);
    ConfigListRecNo[i] = static_cast<int>(recNo);
    if (loader.setsKinds) ConfigListKind[i] = std::string(1, record.kind());
    // Records in use beyond the limit are skipped without a word: nothing after this one can
    // change the lists.
    return ConfigListCount < loader.limit;
  });
  config.Close();
}

}  // namespace

std::string MailSystemLine(const ConfigRecord& record) {
  std::string description = AsciiLowerCased(record.Raw(kDescription));
  description[0] = AsciiUpper(description[0]);
  FixedRecord line(kMailSystemLineWidth);
  line.Set(kLinePacketName, record.Raw(kPacketName));
  line.Set(kLinePacketFormat, record.Raw(kPacketFormat));
  line.Set(kLineMailCode, record.Raw(kMailCode));
  line.Set(kLinePackerProgram, record.Raw(kPackerProgram));
  line.Set(kLineUnpackerProgram, record.Raw(kUnpackerProgram));
  line.Set(kLineDescription, description);
  return line.bytes();
}

void LoadPlayerList() {
  LoadList(
      {std::string_view(&kPlayerKind, 1), kPlayerListLimit, kRecordName.width, PlayerEntry, false});
}

void LoadFaceList() {
  LoadList({std::string_view(&kFaceKind, 1), kFaceListLimit, kFaceEntryWidth, FaceEntry, false});
}

void LoadMailSystemList() {
  LoadList({kMailSystemKinds, kMailSystemListLimit, kMailSystemLineWidth, MailSystemLine, true});
}
