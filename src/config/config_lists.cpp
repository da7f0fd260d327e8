#include <algorithm>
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
  // Writes the record's entry over `entry`, in the storage the entry has: a list is loaded
  // again after every change the registry makes, and its entries keep their places.
  void (*entry)(const ConfigRecord&, std::string& entry);
  bool setsKinds;
};

void PlayerEntry(const ConfigRecord& record, std::string& entry) {
  entry.assign(record.Raw(kRecordName));
}

void FaceEntry(const ConfigRecord& record, std::string& entry) {
  entry.assign(kFaceEntryWidth, ' ');
  SetFieldIn(entry, kFaceEntryName, record.Raw(kRecordName));
  SetFieldIn(entry, kFaceEntryDot, ".");
  SetFieldIn(entry, kFaceEntryBaseName, record.Raw(kFaceBaseName));
}

void MailSystemEntry(const ConfigRecord& record, std::string& line) {
  line.assign(kMailSystemLineWidth, ' ');
  SetFieldIn(line, kLinePacketName, record.Raw(kPacketName));
  SetFieldIn(line, kLinePacketFormat, record.Raw(kPacketFormat));
  SetFieldIn(line, kLineMailCode, record.Raw(kMailCode));
  SetFieldIn(line, kLinePackerProgram, record.Raw(kPackerProgram));
  SetFieldIn(line, kLineUnpackerProgram, record.Raw(kUnpackerProgram));
  // The description lower-cased where it stands, its first letter then in capitals.
  SetFieldIn(line, kLineDescription, record.Raw(kDescription));
  const auto description = line.begin() + static_cast<std::ptrdiff_t>(kLineDescription.offset);
  std::transform(description, description + static_cast<std::ptrdiff_t>(kLineDescription.width),
                 description, AsciiLower);
  *description = AsciiUpper(*description);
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
    loader.entry(record, ConfigList[i]);
    ConfigListRecNo[i] = static_cast<int>(recNo);
    if (loader.setsKinds) ConfigListKind[i].assign(1, record.kind());
    // Records in use beyond the limit are skipped without a word: nothing after this one can
    // change the lists.
    return ConfigListCount < loader.limit;
  });
  config.Close();
}

}  // namespace

std::string MailSystemLine(const ConfigRecord& record) {
  std::string line;
  MailSystemEntry(record, line);
  return line;
}

void LoadPlayerList() {
  LoadList(
      {std::string_view(&kPlayerKind, 1), kPlayerListLimit, kRecordName.width, PlayerEntry, false});
}

void LoadFaceList() {
  LoadList({std::string_view(&kFaceKind, 1), kFaceListLimit, kFaceEntryWidth, FaceEntry, false});
}

void LoadMailSystemList() {
  LoadList({kMailSystemKinds, kMailSystemListLimit, kMailSystemLineWidth, MailSystemEntry, true});
}
