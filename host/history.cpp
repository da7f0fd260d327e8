/*
 * Keeps turn messages as files in one folder per game identifier and reads them back as games.
 * Record and Received both get the path from FileFor, so a turn recorded earlier is found again by
 * its identifier, move and Message-ID. Games and Entries both read through EntriesOf, which parses
 * the files anew on each call, so the folders are the only state. Where games share a folder, the
 * identity drawn from each parsed turn separates them.
 */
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
  // The identifier becomes a folder name, so it is checked before a path is built from it.
  if (!IsValidGameIdent(turn.gameIdent))
    throw HostError("Not a game identifier: " + turn.gameIdent);
  char move[16];
  // Padding to four digits makes the order of names the order of moves: 3 gives "0003" and 12
  // gives "0012", where "12" would sort before "3". Moves outside 0 to 9999 take the nearer bound.
  std::snprintf(move, sizeof move, "%04d", std::clamp(turn.move, 0, 9999));
  return root_ / turn.gameIdent /
         (std::string(move) + "-" + DirectionName(direction) + "-" + MessageIdName(turn.messageId) +
          ".eml");
}

fs::path History::Record(Direction direction, const TurnMessage& turn,
                         std::string_view bytes) const {
  const fs::path file = FileFor(direction, turn);
  std::error_code error;
  // The first copy stays even when the new bytes differ; Received lets a caller compare the two.
  if (fs::exists(file, error)) return file;
  MakeDirectories(file.parent_path());
  WriteFileAtomically(file, bytes);
  return file;
}

std::optional<TurnMessage> History::Received(const TurnMessage& turn) const {
  const std::optional<std::string> bytes =
      ReadFileIfPresent(FileFor(Direction::kReceived, turn), kTurnMessageLimitBytes);
  if (!bytes) return std::nullopt;
  return ParseTurnMessage(*bytes).turn;
}

std::vector<GameHistory> History::Games() const {
  std::vector<std::string> idents;
  std::error_code error;
  // A history folder that does not exist yet sets the error and leaves the list empty.
  for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsValidGameIdent(name) && it->is_directory(error)) idents.push_back(name);
  }
  std::vector<GameHistory> games;
  for (const std::string& ident : idents) {
    for (HistoryEntry& entry : EntriesOf(ident)) {
      // Entries arrive sorted from EntriesOf and are appended in turn, so each game's entries stay
      // in order of move.
      const auto game = std::find_if(games.begin(), games.end(),
                                     [&](const GameHistory& g) { return g.game == entry.game; });
      if (game != games.end()) {
        game->entries.push_back(std::move(entry));
      } else {
        // Copied out beforehand, because the entry that holds it is moved from in the next
        // statement.
        GameIdentity identity = entry.game;
        games.push_back({std::move(identity), {std::move(entry)}});
      }
    }
  }
  std::stable_sort(games.begin(), games.end(), [](const GameHistory& a, const GameHistory& b) {
    return ListedBefore(a.game, b.game);
  });
  return games;
}

std::vector<HistoryEntry> History::Entries(const GameIdentity& game) const {
  if (!IsValidGameIdent(game.ident)) return {};
  std::vector<HistoryEntry> entries = EntriesOf(game.ident);
  std::erase_if(entries, [&](const HistoryEntry& entry) { return entry.game != game; });
  return entries;
}

std::optional<GameIdentity> History::GameOfFile(const fs::path& file) const {
  const std::optional<std::string> bytes = ReadFileIfPresent(root_ / file, kTurnMessageLimitBytes);
  if (!bytes) return std::nullopt;
  const ParsedTurn parsed = ParseTurnMessage(*bytes);
  if (!parsed.turn) return std::nullopt;
  return GameIdentityOf(*parsed.turn);
}

std::vector<HistoryEntry> History::EntriesOf(std::string_view ident) const {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(root_ / std::string(ident), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".eml") files.push_back(it->path());
  }
  // "0003-received-..." sorts before "0004-sent-...", and a move's receipt before its sending.
  std::sort(files.begin(), files.end());
  std::vector<HistoryEntry> entries;
  for (const fs::path& file : files) {
    // A file that vanished after the listing or is over the limit ends the whole read with a
    // HostError, while one that does not parse is passed over.
    const std::string bytes = ReadExistingFile(file, kTurnMessageLimitBytes);
    ParsedTurn parsed = ParseTurnMessage(bytes);
    // Each entry's game is of this folder's identifier, so Games and Entries agree.
    if (!parsed.turn || parsed.turn->gameIdent != ident) continue;
    HistoryEntry entry;
    entry.direction = file.filename().string().find("-received-") != std::string::npos
                          ? Direction::kReceived
                          : Direction::kSent;
    entry.file = file;
    entry.turn = std::move(*parsed.turn);
    entry.game = GameIdentityOf(entry.turn);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace drex_host
