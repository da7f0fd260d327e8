#include "host/history.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "host/host_error.h"
#include "host/host_files.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// A name for a Message-ID from any machine: 16 hex digits of its 64-bit FNV-1a hash.
std::string IdName(std::string_view message_id) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : message_id) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

const char* DirectionName(Direction direction) {
  return direction == Direction::kSent ? "sent" : "received";
}

}  // namespace

fs::path History::FileFor(Direction direction, const TurnMessage& turn) const {
  if (!IsValidGameIdent(turn.gameIdent))
    throw HostError("Not a game identifier: " + turn.gameIdent);
  char move[16];
  std::snprintf(move, sizeof move, "%04d", std::clamp(turn.move, 0, 9999));
  return root_ / turn.gameIdent /
         (std::string(move) + "-" + DirectionName(direction) + "-" + IdName(turn.messageId) +
          ".eml");
}

void History::Record(Direction direction, const TurnMessage& turn, std::string_view bytes) const {
  const fs::path file = FileFor(direction, turn);
  std::error_code error;
  if (fs::exists(file, error)) return;
  MakeDirectories(file.parent_path());
  WriteFileAtomically(file, bytes);
}

bool History::HasReceived(const TurnMessage& turn) const {
  std::error_code error;
  return fs::exists(FileFor(Direction::kReceived, turn), error);
}

std::vector<std::string> History::Games() const {
  std::vector<std::string> games;
  std::error_code error;
  for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsValidGameIdent(name) && it->is_directory(error)) games.push_back(name);
  }
  std::sort(games.begin(), games.end());
  return games;
}

std::vector<HistoryEntry> History::Entries(std::string_view game) const {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(root_ / std::string(game), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".eml") files.push_back(it->path());
  }
  // "0003-received-..." sorts before "0004-sent-...", and a move's receipt before its sending.
  std::sort(files.begin(), files.end());
  std::vector<HistoryEntry> entries;
  for (const fs::path& file : files) {
    const std::string bytes = ReadExistingFile(file, kTurnMessageLimitBytes);
    ParsedTurn parsed = ParseTurnMessage(bytes);
    if (!parsed.turn) continue;
    HistoryEntry entry;
    entry.direction = file.filename().string().find("-received-") != std::string::npos
                          ? Direction::kReceived
                          : Direction::kSent;
    entry.file = file;
    entry.turn = std::move(*parsed.turn);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace drex_host
