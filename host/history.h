#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/mail_message.h"

// Every turn an installation sent and received, per game: history/<game identifier>/ holds
// one message file per turn, "<move>-sent-<id>.eml" or "<move>-received-<id>.eml", where <id>
// is drawn from the Message-ID. Each is written whole, and once: writing it again does
// nothing, so a step repeated after a kill leaves one copy.
namespace drex_host {

enum class Direction { kSent, kReceived };

struct HistoryEntry {
  Direction direction = Direction::kSent;
  std::filesystem::path file;
  TurnMessage turn;
};

class History {
 public:
  explicit History(std::filesystem::path root) : root_(std::move(root)) {}

  // Keeps the message (the turn as parsed, the bytes as they travelled); the file it is in.
  std::filesystem::path Record(Direction direction, const TurnMessage& turn,
                               std::string_view bytes) const;
  // This Message-ID was received before in this game.
  bool HasReceived(const TurnMessage& turn) const;
  // The game identifiers, in order.
  std::vector<std::string> Games() const;
  // The entries of one game by move, a received turn before the turns sent after it.
  std::vector<HistoryEntry> Entries(std::string_view game) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path FileFor(Direction direction, const TurnMessage& turn) const;
  std::filesystem::path root_;
};

}  // namespace drex_host
