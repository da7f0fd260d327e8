#include "host/history.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "host/books.h"
#include "host/host_error.h"
#include "host/host_files.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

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
         (std::string(move) + "-" + DirectionName(direction) + "-" + MessageIdName(turn.messageId) +
          ".eml");
}

fs::path History::Record(Direction direction, const TurnMessage& turn,
                         std::string_view bytes) const {
  const fs::path file = FileFor(direction, turn);
  std::error_code error;
  if (fs::exists(file, error)) return file;
  MakeDirectories(file.parent_path());
  WriteFileAtomically(file, bytes);
  return file;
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
