#pragma once

#include <string>
#include <string_view>
#include <vector>

// The configuration file \DREX\DREX-CFG.DAT: 80-byte records, each tagged with a one-letter
// kind. The game writes player records ("R") only; every other kind is prepared by the host.
// Every operation below opens the file, works on it and closes every record file again, so
// nothing is held open while the user is asked anything.

inline constexpr std::string_view kConfigFilePath = "\\DREX\\DREX-CFG.DAT";
inline constexpr int kConfigRecordLength = 80;

// One record as its 80 raw bytes (NUL and 128..255 included). Byte 0 is the kind, bytes 1..79
// the text; text position p (from 1) is byte p, so field positions read straight across.
class ConfigRecord {
 public:
  static constexpr int kKindOffset = 0;
  static constexpr int kTextOffset = 1;
  static constexpr int kTextWidth = kConfigRecordLength - kTextOffset;

  // The bytes as read, padded with NUL or cut to 80.
  explicit ConfigRecord(std::string_view raw);
  // A record of this kind, the text space-padded or cut to 79.
  ConfigRecord(char kind, std::string_view text);

  char kind() const { return bytes_[kKindOffset]; }
  // Text positions first .. first + width - 1, byte for byte.
  std::string Text(int first, int width) const;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Text positions of the fields. Player, face and mail-system records start with the deleted flag.
inline constexpr int kDeletedFlagPos = 1;
inline constexpr char kInUseFlag = 'N';
inline constexpr char kDeletedFlag = 'Y';
inline constexpr int kRecordNamePos = 2;  // player and face records
inline constexpr int kRecordNameWidth = 25;
inline constexpr int kFaceBaseNamePos = 27;
inline constexpr int kFaceBaseNameWidth = 8;
inline constexpr int kFirstMatchWidth = 25;  // local-user and option records, positions 1..25

// The number of records in a file of this many bytes: length / 80 rounded to the nearest whole
// number, a half to the even neighbour (40 bytes -> 0, 120 -> 2, 200 -> 2).
long ConfigRecordCount(long lengthBytes);

// The shared lists, filled by the loaders. Entries from index 1 are used; index 0 is unused.
// A loader re-creates them and replaces all of their content.
extern std::vector<std::string> ConfigList;      // indices 0..100 (0..110 after LoadFaceList)
extern std::vector<int> ConfigListRecNo;         // record number (from 1) of each entry, else 0
extern std::vector<std::string> ConfigListKind;  // 0..100: "E"/"T" of a mail-system entry, else " "
extern int ConfigListCount;                      // entries loaded
// Prefix of the face picture file names ("" is the current directory).
extern std::string FaceDirectory;
// The option text; music plays when it contains "ON".
extern std::string MusicSetting;

// Puts the lists and settings back to their state at start-up (for tests).
void ResetConfigState();

// Player names (text 2..26), at most 100, blanks of 25 spaces.
void LoadPlayerList();
// Name, ".", face base name (34 characters), at most 110; the lists get indices 0..110.
void LoadFaceList();
// MailSystemLine of every "E" and "T" record, at most 100, blanks of 62 spaces; sets the kinds.
void LoadMailSystemList();

// The 62-character line the mail-system chooser shows and returns: packet name, format, mail
// code, packer, unpacker and description, one space apart; the description with only its first
// letter in capitals.
std::string MailSystemLine(const ConfigRecord& record);

// FaceDirectory from the last "P" record, trailing spaces removed; kept without one.
void LoadFaceDirectory();

// Text positions 1..25 of the first record of this kind, or 25 spaces when there is none.
std::string ReadFirstRecordText(char kind);
// MusicSetting from the first "O" record.
void ReadMusicSetting();

// Writes a player record "N" + name after the last record the count sees.
void AppendPlayerRecord(std::string_view name);
// Writes the player record "N" + name at recNo (a changed name keeps its place).
void RewritePlayerRecord(int recNo, std::string_view name);
// Marks the player record at recNo deleted ("Y"); the record stays in the file.
void DeletePlayerRecord(int recNo);
