#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_record.h"

// The configuration file \DREX\DREX-CFG.DAT: 80-byte records, each tagged with a one-letter
// kind. The game writes player records ("R") only; every other kind is prepared by the host.
// Every operation below opens the file, works on it and closes every record file again, so
// nothing is held open while the user is asked anything.

inline constexpr std::string_view kConfigFilePath = "\\DREX\\DREX-CFG.DAT";
inline constexpr int kConfigRecordLength = 80;

// One record as its 80 bytes, NUL and 128..255 included: byte 0 the kind, bytes 1..79 the text.
// Text position p (counted from 1) is byte p, so the field offsets below read straight across.
class ConfigRecord : public FixedRecord {
 public:
  // The bytes as read, padded with NUL or cut to 80.
  explicit ConfigRecord(std::string_view raw) : FixedRecord(raw, kConfigRecordLength) {}
  // A record of this kind with an all-blank text.
  explicit ConfigRecord(char kind);

  char kind() const { return bytes()[0]; }
};

// The kinds of record: the local user, the option (music), the face directory, a player, a face,
// and the two kinds of mail system.
inline constexpr char kLocalUserKind = 'A';
inline constexpr char kOptionKind = 'O';
inline constexpr char kFaceDirectoryKind = 'P';
inline constexpr char kPlayerKind = 'R';
inline constexpr char kFaceKind = 'C';
inline constexpr std::string_view kMailSystemKinds = "ET";

// clang-format off
// The fields of the records, by byte offset and width.
inline constexpr RecordField kKindField        {0, 1};
// Player ("R"), face ("C") and mail-system ("E", "T") records start with the deleted flag.
inline constexpr RecordField kDeletedFlag      {1, 1};
inline constexpr RecordField kRecordName       {2, 25};  // player and face records
inline constexpr RecordField kFaceBaseName     {27, 8};
inline constexpr RecordField kPacketName       {2, 8};   // mail-system records
inline constexpr RecordField kPacketFormat     {10, 10};
inline constexpr RecordField kMailCode         {20, 3};
inline constexpr RecordField kPackerProgram    {23, 8};
inline constexpr RecordField kUnpackerProgram  {31, 8};
inline constexpr RecordField kDescription      {39, 20};
inline constexpr RecordField kFirstMatchText   {1, 25};  // local-user ("A") and option ("O") records
inline constexpr RecordField kFaceDirectoryText{1, 79};  // face-directory record ("P")
// clang-format on

inline constexpr char kInUseFlag = 'N';
inline constexpr char kDeletedFlagValue = 'Y';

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

// The start-up values of the lists and settings: ConfigList, ConfigListRecNo and
// ConfigListKind with indices 0..100 (empty, 0, " "), a count of 0, FaceDirectory and
// MusicSetting empty, LocalUserName 25 spaces.
void ResetConfigState();

// How many entries each loader keeps; records in use beyond are not listed.
inline constexpr int kPlayerListLimit = 100;
inline constexpr int kFaceListLimit = 110;
inline constexpr int kMailSystemListLimit = 100;

// Player names (text 2..26), at most 100, blanks of 25 spaces.
void LoadPlayerList();
// Name, ".", face base name (34 characters), at most 110; the lists get indices 0..110.
void LoadFaceList();
// The fields of a face list entry.
inline constexpr RecordField kFaceEntryName{0, 25};
inline constexpr RecordField kFaceEntryDot{25, 1};
inline constexpr RecordField kFaceEntryBaseName{26, 8};
inline constexpr std::size_t kFaceEntryWidth = 34;
// MailSystemLine of every "E" and "T" record, at most 100, blanks of 62 spaces; sets the kinds.
void LoadMailSystemList();

// The 62-character line the mail-system chooser shows and returns: packet name, format, mail
// code, packer, unpacker and description, one space apart; the description with only its first
// letter in capitals.
std::string MailSystemLine(const ConfigRecord& record);
// clang-format off
// The fields of a mail-system line.
inline constexpr std::size_t kMailSystemLineWidth = 62;
inline constexpr RecordField kLinePacketName      {0, 8};
inline constexpr RecordField kLinePacketFormat    {9, 10};
inline constexpr RecordField kLineMailCode        {20, 3};
inline constexpr RecordField kLinePackerProgram   {24, 8};
inline constexpr RecordField kLineUnpackerProgram {33, 8};
inline constexpr RecordField kLineDescription     {42, 20};
// clang-format on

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
