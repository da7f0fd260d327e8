#include "host/config_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "host/host_error.h"
#include "platform/posix_file.h"
#include "platform/shown_text.h"
#include "platform/text.h"

namespace drex_host {
namespace {

// Printable ASCII as itself (a backslash too), every other byte as \xNN.
using platform::EscapedBytes;

constexpr mode_t kNewFileMode = 0600;

// Kinds whose text starts with the deleted flag.
bool HasDeletedFlag(char kind) {
  return kind == 'R' || kind == 'C' || kind == 'E' || kind == 'T';
}

enum class Colon { kAllowed, kRefused };

// Refuses a text that would not come back from the field as it was given: one longer than the
// field (it would be cut), or one with a control character. Names and mail-system fields refuse
// ":" too, since the game carries them in its ":"-separated message text.
void CheckField(std::string_view what, std::string_view text, RecordField field, Colon colon) {
  const std::string quoted = std::string(what) + " \"" + EscapedBytes(text) + "\"";
  if (text.size() > field.width) {
    throw HostError(quoted + " is longer than " + std::to_string(field.width) + " characters");
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) throw HostError(quoted + " holds a control character");
    if (c == ':' && colon == Colon::kRefused) throw HostError(quoted + " holds a \":\"");
  }
}

ConfigRecord FlaggedRecord(char kind) {
  ConfigRecord record(kind);
  record.Set(kDeletedFlag, std::string_view(&kInUseFlag, 1));
  return record;
}

// The records of these bytes as the game counts them, the last one padded with NUL where the
// bytes end early.
std::vector<ConfigRecord> RecordsIn(std::string_view bytes) {
  const long count = ConfigRecordCount(static_cast<long>(bytes.size()));
  std::vector<ConfigRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    const std::size_t start = static_cast<std::size_t>(i) * kConfigRecordLength;
    records.emplace_back(bytes.substr(std::min(start, bytes.size()), kConfigRecordLength));
  }
  return records;
}

std::vector<ConfigRecord> ReadRecordsOf(int fd, const std::filesystem::path& file) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) ThrowFileError("cannot read", file, errno);
  std::string bytes(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), '\0');
  std::size_t got = 0;
  if (const int error = platform::ReadUpTo(fd, bytes.data(), bytes.size(), got, off_t{0})) {
    ThrowFileError("cannot read", file, error);
  }
  bytes.resize(got);
  return RecordsIn(bytes);
}

// The file open for one edit. Every write keeps the bytes it covers; until Finish has flushed
// the file, leaving (a failed write, a failed flush, any exception) puts them back, gives the
// file its old length and removes a file the edit created.
class EditSession {
 public:
  enum class Missing { kCreate, kLeave };

  EditSession(const std::filesystem::path& file, Missing missing) : file_(file) {
    fd_ = platform::OpenWithoutWaiting(file_, O_RDWR);
    if (!fd_.valid() && errno == ENOENT && missing == Missing::kCreate) {
      fd_ = platform::OpenWithoutWaiting(file_, O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
      created_ = fd_.valid();
      if (!fd_.valid() && errno == EEXIST) fd_ = platform::OpenWithoutWaiting(file_, O_RDWR);
      if (!fd_.valid()) ThrowFileError("cannot create", file_, errno);
    }
    if (!fd_.valid()) {
      if (errno == ENOENT) return;  // missing() and nothing to edit
      ThrowFileError("cannot open", file_, errno);
    }
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) ThrowFileError("cannot read", file_, errno);
    regular_ = S_ISREG(status.st_mode);
    original_length_ = status.st_size;
  }
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;
  ~EditSession() {
    if (!finished_) Undo();
  }

  bool missing() const { return !fd_.valid(); }
  std::vector<ConfigRecord> Records() const { return ReadRecordsOf(fd_.get(), file_); }
  long RecordCount() const { return ConfigRecordCount(static_cast<long>(original_length_)); }

  // Writes the 80 bytes of record recNo (from 1) at (recNo - 1) * 80.
  void Write(long recNo, const ConfigRecord& record) {
    const off_t offset = static_cast<off_t>(recNo - 1) * kConfigRecordLength;
    Saved saved{offset, {}};
    if (regular_) {
      struct stat status {};
      if (::fstat(fd_.get(), &status) != 0) ThrowFileError("cannot read", file_, errno);
      if (offset < status.st_size) {
        saved.bytes.resize(static_cast<std::size_t>(
            std::min<off_t>(status.st_size - offset, kConfigRecordLength)));
        std::size_t got = 0;
        if (const int error = platform::ReadUpTo(fd_.get(), saved.bytes.data(), saved.bytes.size(),
                                                 got, offset)) {
          ThrowFileError("cannot read", file_, error);
        }
        saved.bytes.resize(got);
      }
    }
    saved_.push_back(std::move(saved));
    if (const int error = platform::WriteAll(fd_.get(), record.bytes(), offset)) {
      ThrowFileError("cannot write", file_, error);
    }
  }

  // Flushes the writes to the disk and closes the file; the edit is done.
  void Finish() {
    // EINVAL and EROFS: a device such as /dev/null that has nothing to flush.
    if (!saved_.empty() && ::fsync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS) {
      ThrowFileError("cannot flush", file_, errno);
    }
    finished_ = true;
    if (!fd_.Close()) ThrowFileError("cannot close", file_, errno);
  }

 private:
  struct Saved {
    off_t offset;
    std::string bytes;
  };

  // Best effort: the fault that led here is the one reported.
  void Undo() {
    if (!fd_.valid() || !regular_) return;
    if (created_) {
      ::unlink(file_.c_str());
      return;
    }
    if (saved_.empty()) return;
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      platform::WriteAll(fd_.get(), it->bytes, it->offset);
    }
    if (::ftruncate(fd_.get(), original_length_) != 0 || ::fsync(fd_.get()) != 0) {
      // Nothing more can be done: the file may stay longer than it was.
    }
  }

  std::filesystem::path file_;
  platform::UniqueFd fd_;
  bool created_ = false;
  bool regular_ = false;
  off_t original_length_ = 0;
  std::vector<Saved> saved_;
  bool finished_ = false;
};

void SetRecordOfKind(const std::filesystem::path& file, const ConfigRecord& record, bool last) {
  EditSession session(file, EditSession::Missing::kCreate);
  const std::vector<ConfigRecord> records = session.Records();
  // No record of the kind: the place after the last record the count sees.
  long place = static_cast<long>(records.size()) + 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind() != record.kind()) continue;
    place = static_cast<long>(i) + 1;
    if (!last) break;
  }
  session.Write(place, record);
  session.Finish();
}

// The groups of the description, in the order shown.
enum class Group { kLocalUser, kMusic, kFaceDirectory, kFace, kMailSystem, kPlayer, kOther };

Group GroupOf(char kind) {
  switch (kind) {
    case 'A':
      return Group::kLocalUser;
    case 'O':
      return Group::kMusic;
    case 'P':
      return Group::kFaceDirectory;
    case 'C':
      return Group::kFace;
    case 'E':
    case 'T':
      return Group::kMailSystem;
    case 'R':
      return Group::kPlayer;
    default:
      return Group::kOther;
  }
}

constexpr std::size_t kLabelWidth = 16;

std::string_view LabelOf(Group group) {
  switch (group) {
    case Group::kLocalUser:
      return "local user";
    case Group::kMusic:
      return "music";
    case Group::kFaceDirectory:
      return "face directory";
    case Group::kFace:
      return "face";
    case Group::kMailSystem:
      return "mail system";
    case Group::kPlayer:
      return "player";
    case Group::kOther:
      break;
  }
  return "unknown kind";
}

// The fields of the record as the line shows them.
std::string FieldsOf(const ConfigRecord& record, Group group) {
  switch (group) {
    case Group::kLocalUser:
    case Group::kMusic:
      return EscapedBytes(record.Get(kFirstMatchText));
    case Group::kFaceDirectory:
      return EscapedBytes(record.Get(kFaceDirectoryText));
    case Group::kFace:
      return EscapedBytes(record.Get(kRecordName)) + " = " +
             EscapedBytes(record.Get(kFaceBaseName)) + ".FCE";
    case Group::kMailSystem: {
      // Each field at its full width, one space apart, as the chooser lines them up.
      std::string fields;
      for (const RecordField field :
           {kPacketName, kPacketFormat, kMailCode, kPackerProgram, kUnpackerProgram}) {
        fields += EscapedBytes(record.Raw(field)) + " ";
      }
      return fields + EscapedBytes(record.Get(kDescription));
    }
    case Group::kPlayer:
      return EscapedBytes(record.Get(kRecordName));
    case Group::kOther:
      break;
  }
  return EscapedBytes(RightTrimmed(record.bytes().substr(kKindField.offset + kKindField.width)));
}

std::string FlagNote(const ConfigRecord& record) {
  if (!HasDeletedFlag(record.kind())) return "";
  const std::string_view flag = record.Raw(kDeletedFlag);
  if (flag == std::string_view(&kInUseFlag, 1)) return "";
  if (flag == std::string_view(&kDeletedFlagValue, 1)) return " (deleted)";
  return " (flag '" + EscapedBytes(flag) + "')";
}

}  // namespace

std::vector<ConfigRecord> ReadConfigRecords(const std::filesystem::path& file) {
  const platform::UniqueFd fd = platform::OpenWithoutWaiting(file, O_RDONLY);
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    ThrowFileError("cannot open", file, errno);
  }
  return ReadRecordsOf(fd.get(), file);
}

std::string DescribeConfigRecords(const std::vector<ConfigRecord>& records) {
  if (records.empty()) return "no records\n";
  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return GroupOf(records[a].kind()) < GroupOf(records[b].kind());
  });

  // Record numbers right-aligned, so that the fields start in one column.
  const std::size_t number_width = std::to_string(records.size()).size();
  std::string text;
  for (const std::size_t i : order) {
    const ConfigRecord& record = records[i];
    const Group group = GroupOf(record.kind());
    const std::string number = std::to_string(i + 1);
    std::string line = PaddedOrCut(LabelOf(group), kLabelWidth) +
                       EscapedBytes(record.Raw(kKindField)) + "  record " +
                       std::string(number_width - number.size(), ' ') + number + ": " +
                       FieldsOf(record, group);
    text += RightTrimmed(line) + FlagNote(record) + "\n";
  }
  return text;
}

ConfigRecord LocalUserRecord(std::string_view name) {
  CheckField("local user name", name, kFirstMatchText, Colon::kRefused);
  ConfigRecord record('A');
  record.Set(kFirstMatchText, name);
  return record;
}

ConfigRecord MusicRecord(std::string_view setting) {
  CheckField("music setting", setting, kFirstMatchText, Colon::kAllowed);
  ConfigRecord record('O');
  record.Set(kFirstMatchText, setting);
  return record;
}

ConfigRecord FaceDirectoryRecord(std::string_view directory) {
  // A drive letter ("C:\FACES\") is a directory prefix the game uses as it stands.
  CheckField("face directory", directory, kFaceDirectoryText, Colon::kAllowed);
  ConfigRecord record('P');
  record.Set(kFaceDirectoryText, directory);
  return record;
}

ConfigRecord FaceRecord(std::string_view name, std::string_view baseName) {
  CheckField("face name", name, kRecordName, Colon::kRefused);
  CheckField("face base name", baseName, kFaceBaseName, Colon::kRefused);
  ConfigRecord record = FlaggedRecord('C');
  record.Set(kRecordName, name);
  record.Set(kFaceBaseName, baseName);
  return record;
}

ConfigRecord PlayerRecord(std::string_view name) {
  CheckField("player name", name, kRecordName, Colon::kRefused);
  ConfigRecord record = FlaggedRecord('R');
  record.Set(kRecordName, name);
  return record;
}

ConfigRecord MailSystemRecord(const MailSystem& system) {
  if (system.kind != 'E' && system.kind != 'T') {
    throw HostError("mail system kind \"" + EscapedBytes(std::string_view(&system.kind, 1)) +
                    "\" is not E or T");
  }
  struct Field {
    std::string_view what;
    const std::string& value;
    RecordField field;
  };
  const Field fields[] = {
      {"packet name", system.packetName, kPacketName},
      {"packet format", system.packetFormat, kPacketFormat},
      {"mail code", system.mailCode, kMailCode},
      {"packer program", system.packer, kPackerProgram},
      {"unpacker program", system.unpacker, kUnpackerProgram},
      {"description", system.description, kDescription},
  };
  ConfigRecord record = FlaggedRecord(system.kind);
  for (const Field& field : fields) {
    CheckField(field.what, field.value, field.field, Colon::kRefused);
    record.Set(field.field, field.value);
  }
  return record;
}

void SetFirstRecordOfKind(const std::filesystem::path& file, const ConfigRecord& record) {
  SetRecordOfKind(file, record, false);
}

void SetLastRecordOfKind(const std::filesystem::path& file, const ConfigRecord& record) {
  SetRecordOfKind(file, record, true);
}

void AppendConfigRecord(const std::filesystem::path& file, const ConfigRecord& record) {
  EditSession session(file, EditSession::Missing::kCreate);
  // As the game appends: the rounded count decides the place, so a partial last record it
  // rounds away is overwritten and one it rounds up to stays.
  session.Write(session.RecordCount() + 1, record);
  session.Finish();
}

int MarkRecordsDeleted(const std::filesystem::path& file, char kind, RecordField nameField,
                       std::string_view name) {
  // Byte 1 of any other kind is text: flagging it would change a name.
  if (!HasDeletedFlag(kind)) {
    throw HostError("records of kind \"" + EscapedBytes(std::string_view(&kind, 1)) +
                    "\" have no deleted flag");
  }
  EditSession session(file, EditSession::Missing::kLeave);
  if (session.missing()) return 0;
  const std::vector<ConfigRecord> records = session.Records();
  int flagged = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ConfigRecord& record = records[i];
    if (record.kind() != kind || record.Raw(kDeletedFlag) != std::string_view(&kInUseFlag, 1) ||
        record.Get(nameField) != name) {
      continue;
    }
    ConfigRecord deleted = record;
    deleted.Set(kDeletedFlag, std::string_view(&kDeletedFlagValue, 1));
    session.Write(static_cast<long>(i) + 1, deleted);
    ++flagged;
  }
  session.Finish();
  return flagged;
}

}  // namespace drex_host
