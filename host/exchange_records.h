#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "host/installation.h"
#include "platform/fixed_record.h"

// The two exchange files between the host and the game: the incoming record the host writes
// before a run, and the outgoing record it collects after one.
namespace drex_host {

// Fields 1 and 2 of a new game (its text and its sender) may hold this many characters
// together: a game of four with names of 25 characters fills the rest of the 1500-character
// text field, so the game never has to cut the end of a text.
inline constexpr std::size_t kNewGameFieldsLimit = 491;

// A "NEW GAME" record: the subject, the sender and the text, every other byte a space. A text
// holding ":" or a control character, or a text and sender longer than kNewGameFieldsLimit
// together, is refused (HostError): the game copies both into every text of the game.
FixedRecord NewGameRecord(std::string_view text, std::string_view sender);

// The record of a game in progress: the subject (which is never "NEW GAME"), the sender's
// player name and the game text, every other byte a space.
FixedRecord TurnRecord(std::string_view subject, std::string_view sender, std::string_view text);

// Writes record 1 of the installation's incoming file, whole and at once.
void WriteIncomingRecord(const Installation& installation, const FixedRecord& record);

// Tells the outgoing record a run writes from one an earlier run left. Made before the run:
// it keeps the file's bytes and sets its modification time to a mark (1980-01-01) that any
// write moves on. After the run, WrittenRecord compares.
class OutgoingWatch {
 public:
  explicit OutgoingWatch(std::filesystem::path file);

  // The record when this run wrote the file (it was made, or its bytes or its time changed);
  // nothing when it is as it was. A written file shorter than a record is a HostError.
  std::optional<FixedRecord> WrittenRecord() const;

 private:
  std::filesystem::path file_;
  std::optional<std::string> before_;
};

}  // namespace drex_host
