/*
 * Keeps one small text file per Message-ID, written whole and parsed back line by line. The file
 * name is a hash of the ID, while the full ID stands inside, so a lookup hashes to find the file
 * and then compares the ID itself. Writing and reading share one table of state names and the same
 * keys, so a key changed on one side must change on the other. Fields left at their defaults are
 * mostly not written and come back as defaults.
 */
#include "host/books.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "host/hex.h"
#include "host/host_error.h"
#include "host/host_files.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// A book entry is a few lines; anything larger is not one.
constexpr std::size_t kEntryLimitBytes = 16 * 1024;

// Used in both directions, and the names are what stands on disk: after renaming one, entries
// already written with the old name no longer parse. A state without a row would be written with
// no state line, which Find rejects.
constexpr std::array<std::pair<BookState, const char*>, 6> kStateNames = {{
    {BookState::kAnswered, "answered"},
    {BookState::kShown, "shown"},
    {BookState::kRefused, "refused"},
    {BookState::kSent, "sent"},
    {BookState::kResent, "resent"},
    {BookState::kWaiting, "waiting"},
}};

std::string Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // Without the cast, a byte above 0x7F would sign-extend where char is signed and give another
    // hash, hence another file name.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char text[17];
  // Padded with zeros so that a small hash still gives 16 digits; the 17th char is the terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// A value on one line: line ends and other control bytes become spaces.
std::string OneLine(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 letters, from comparing as negative and
    // being blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

}  // namespace

BookEntry BookEntryOf(const TurnMessage& turn, BookState state) {
  BookEntry entry;
  entry.messageId = turn.messageId;
  entry.state = state;
  entry.game = GameIdentityOf(turn);
  entry.move = turn.move;
  entry.player = turn.player;
  return entry;
}

std::string MessageIdName(std::string_view message_id) {
  return Fnv1a(message_id);
}

std::string MessageDigest(std::string_view bytes) {
  return Fnv1a(bytes);
}

std::optional<BookEntry> Books::Find(std::string_view message_id) const {
  const std::optional<std::string> text =
      ReadFileIfPresent(root_ / MessageIdName(message_id), kEntryLimitBytes);
  if (!text) return std::nullopt;
  BookEntry entry;
  bool has_state = false;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first space separates, so "reason the move is late" gives the key "reason" and
    // keeps the spaces in its value.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "message-id") {
      entry.messageId = value;
    } else if (key == "state") {
      for (const auto& [state, name] : kStateNames) {
        if (value == name) {
          entry.state = state;
          has_state = true;
        }
      }
    } else if (key == "game") {
      entry.game.ident = value;
    } else if (key == "game-date") {
      entry.game.date = BytesOfHex(value).value_or("");
    } else if (key == "game-player") {
      // Players are appended in file order; a name that is not valid hex is left out.
      if (std::optional<std::string> player = BytesOfHex(value)) {
        entry.game.players.push_back(std::move(*player));
      }
    } else if (key == "move") {
      entry.move = std::atoi(value.c_str());
    } else if (key == "player") {
      entry.player = BytesOfHex(value).value_or("");
    } else if (key == "address") {
      entry.address = value;
    } else if (key == "history") {
      entry.history = value;
    } else if (key == "digest") {
      entry.digest = value;
    } else if (key == "left") {
      entry.left = std::atoi(value.c_str());
    } else if (key == "reason") {
      entry.reason = value;
    }
  }
  // Two Message-IDs of the same hash are told apart here.
  if (!has_state || entry.messageId != message_id) return std::nullopt;
  return entry;
}

void Books::Write(const BookEntry& entry, Flush flush) const {
  // Find compares the ID exactly, so one that OneLine would alter is refused rather than stored
  // changed.
  if (entry.messageId.empty() || OneLine(entry.messageId) != entry.messageId) {
    throw HostError("Not a Message-ID the books can keep: " + OneLine(entry.messageId));
  }
  std::string text = "message-id " + entry.messageId + "\n";
  for (const auto& [state, name] : kStateNames) {
    if (state == entry.state) text += "state " + std::string(name) + "\n";
  }
  if (!entry.game.ident.empty()) {
    text += "game " + OneLine(entry.game.ident) + "\n";
    text += "game-date " + HexOf(entry.game.date) + "\n";
    for (const std::string& player : entry.game.players)
      text += "game-player " + HexOf(player) + "\n";
  }
  text += "move " + std::to_string(entry.move) + "\n";
  if (!entry.player.empty()) text += "player " + HexOf(entry.player) + "\n";
  if (!entry.address.empty()) text += "address " + OneLine(entry.address) + "\n";
  if (!entry.history.empty()) text += "history " + OneLine(entry.history) + "\n";
  if (!entry.digest.empty()) text += "digest " + OneLine(entry.digest) + "\n";
  if (entry.left != 0) text += "left " + std::to_string(entry.left) + "\n";
  if (!entry.reason.empty()) text += "reason " + OneLine(entry.reason) + "\n";
  MakeDirectories(root_);
  WriteFileAtomically(root_ / MessageIdName(entry.messageId), text, flush);
}

}  // namespace drex_host
