#include <algorithm>
#include <string>

#include "config/config_file.h"
#include "config/config_session.h"

namespace {

// What a loader takes from the file and how it fills the lists.
struct ListLoader {
  std::string_view kinds;
  int limit;
  int blankWidth;
  std::string (*entry)(const ConfigRecord&);
  bool setsKinds;
};

std::string PlayerEntry(const ConfigRecord& record) {
  return record.Text(kRecordNamePos, kRecordNameWidth);
}

std::string FaceEntry(const ConfigRecord& record) {
  return record.Text(kRecordNamePos, kRecordNameWidth) + "." +
         record.Text(kFaceBaseNamePos, kFaceBaseNameWidth);
}

void LoadList(const ListLoader& loader) {
  const auto size = static_cast<std::size_t>(loader.limit) + 1;
  ConfigListCount = 0;
  ConfigList.assign(size, std::string(static_cast<std::size_t>(loader.blankWidth), ' '));
  ConfigList[0].clear();
  ConfigListRecNo.assign(size, 0);
  if (loader.setsKinds) ConfigListKind.assign(size, " ");

  ConfigSession config;
  const long n = config.RecordCount();
  for (long r = 1; r <= n; ++r) {
    const ConfigRecord record = config.Read(r);
    if (loader.kinds.find(record.kind()) == std::string_view::npos) continue;
    // Records in use beyond the limit are skipped without a word.
    if (ConfigListCount >= loader.limit) continue;
    if (record.Text(kDeletedFlagPos, 1)[0] != kInUseFlag) continue;
    ++ConfigListCount;
    const auto i = static_cast<std::size_t>(ConfigListCount);
    ConfigList[i] = loader.entry(record);
    ConfigListRecNo[i] = static_cast<int>(r);
    if (loader.setsKinds) ConfigListKind[i] = std::string(1, record.kind());
  }
  config.Close();
}

// Case conversion of the letters a-z and A-Z only; every other byte stays as it is.
char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Mail-system record fields: text position and width.
struct Field {
  int pos;
  int width;
};
constexpr Field kPacketName{2, 8};
constexpr Field kPacketFormat{10, 10};
constexpr Field kMailCode{20, 3};
constexpr Field kPacker{23, 8};
constexpr Field kUnpacker{31, 8};
constexpr Field kDescription{39, 20};

constexpr int kPlayerLimit = 100;
constexpr int kFaceLimit = 110;
constexpr int kMailSystemLimit = 100;
constexpr int kFaceEntryWidth = kRecordNameWidth + 1 + kFaceBaseNameWidth;  // 34
constexpr int kMailSystemLineWidth = 62;

}  // namespace

std::string MailSystemLine(const ConfigRecord& record) {
  auto text = [&record](Field f) { return record.Text(f.pos, f.width); };
  std::string description = text(kDescription);
  std::transform(description.begin(), description.end(), description.begin(), AsciiLower);
  description[0] = AsciiUpper(description[0]);
  return text(kPacketName) + " " + text(kPacketFormat) + " " + text(kMailCode) + " " +
         text(kPacker) + " " + text(kUnpacker) + " " + description;
}

void LoadPlayerList() {
  LoadList({"R", kPlayerLimit, kRecordNameWidth, PlayerEntry, false});
}

void LoadFaceList() {
  LoadList({"C", kFaceLimit, kFaceEntryWidth, FaceEntry, false});
}

void LoadMailSystemList() {
  LoadList({"ET", kMailSystemLimit, kMailSystemLineWidth, MailSystemLine, true});
}
