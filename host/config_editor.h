#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"

// The host's side of the game's configuration file (DREX\DREX-CFG.DAT): it shows every record
// and prepares the records the game only reads. Every edit writes whole 80-byte records, in
// place or after the last record the game's count sees (ConfigRecordCount), and no other byte
// of the file; an edit that fails part-way (a full disk) leaves the file as it was. A name or
// text longer than its field is refused, never cut.
namespace drex_host {

// The records of the file as the game counts them: record n is bytes (n-1)*80 .. n*80-1, a
// short last record padded with NUL bytes. A missing file has none. HostError on a fault.
std::vector<ConfigRecord> ReadConfigRecords(const std::filesystem::path& file);

// Every record, one line each, grouped by kind in the order local user (A), music (O), face
// directory (P), faces (C), mail systems (E, T), players (R), then any other kind: its record
// number, its fields by name, "deleted" for a record flagged "Y". Bytes outside printable ASCII
// are shown as \xNN, so nothing from the file reaches the terminal as a control character.
// Each line ends with a newline; an empty list gives "no records".
std::string DescribeConfigRecords(const std::vector<ConfigRecord>& records);

// The records the host writes, each a whole 80-byte record with a blank rest.
ConfigRecord LocalUserRecord(std::string_view name);           // "A", name in text 1..25
ConfigRecord MusicRecord(std::string_view setting);            // "O", text 1..25 ("ON", "OFF")
ConfigRecord FaceDirectoryRecord(std::string_view directory);  // "P", text 1..79
ConfigRecord FaceRecord(std::string_view name, std::string_view baseName);  // "C", "N"
ConfigRecord PlayerRecord(std::string_view name);                           // "R", "N"
struct MailSystem {
  char kind = 'E';  // "E" or "T"
  std::string packetName, packetFormat, mailCode, packer, unpacker, description;
};
ConfigRecord MailSystemRecord(const MailSystem& system);  // flag "N"

// Rewrites the first record of the record's kind in place, or appends it when there is none.
// The game reads the first "A" and "O" record.
void SetFirstRecordOfKind(const std::filesystem::path& file, const ConfigRecord& record);
// Rewrites the last record of the record's kind in place, or appends it. The game reads the last
// "P" record.
void SetLastRecordOfKind(const std::filesystem::path& file, const ConfigRecord& record);
// Writes the record after the last record the count sees.
void AppendConfigRecord(const std::filesystem::path& file, const ConfigRecord& record);
// Flags "Y" every record of this kind in use (flag "N") whose field `nameField`, right-trimmed,
// equals `name`; the number of records flagged.
int MarkRecordsDeleted(const std::filesystem::path& file, char kind, RecordField nameField,
                       std::string_view name);

}  // namespace drex_host
