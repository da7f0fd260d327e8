#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/game_identity.h"
#include "host/mail_message.h"

// Every turn an installation sent and received, per game: history/<game identifier>/ holds
// one message file per turn, "<move>-sent-<id>.eml" or "<move>-received-<id>.eml", where <id>
// is drawn from the Message-ID. Each is written whole, and once: writing it again does
// nothing, so a step repeated after a kill leaves one copy. Games that share an identifier
// share its folder; each file's text says which of them it belongs to (GameIdentityOf), so a
// folder an older host filled with two games is read as two.
namespace drex_host {

enum class Direction { kSent, kReceived };

struct HistoryEntry {
  Direction direction = Direction::kSent;
  std::filesystem::path file;
  TurnMessage turn;
  GameIdentity game;  // GameIdentityOf(turn)
};

// One game and its entries, by move, a received turn before the turns sent after it.
struct GameHistory {
  GameIdentity game;
  std::vector<HistoryEntry> entries;
};

class History {
 public:
  explicit History(std::filesystem::path root) : root_(std::move(root)) {}

  // Keeps the message (the turn as parsed, the bytes as they travelled); the file it is in.
  std::filesystem::path Record(Direction direction, const TurnMessage& turn,
                               std::string_view bytes) const;
  // The turn kept as received under this turn's Message-ID at its move of its game, or nothing.
  // Compared with the turn, it tells a copy of a turn taken from another message that reuses
  // its Message-ID.
  std::optional<TurnMessage> Received(const TurnMessage& turn) const;
  // Every game kept, in the order ListedBefore gives.
  std::vector<GameHistory> Games() const;
  // The entries of one game by move, a received turn before the turns sent after it; none of
  // another game of the same identifier.
  std::vector<HistoryEntry> Entries(const GameIdentity& game) const;
  // The game of the turn kept in `file` (relative to the history, as the books name it), or
  // nothing when the file is gone or holds no turn: what a book of an older host, which knew a
  // game by its identifier only, is read with.
  std::optional<GameIdentity> GameOfFile(const std::filesystem::path& file) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path FileFor(Direction direction, const TurnMessage& turn) const;
  // Every entry in the folder of one identifier, whatever game of it.
  std::vector<HistoryEntry> EntriesOf(std::string_view ident) const;
  std::filesystem::path root_;
};

}  // namespace drex_host
