#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/game_identity.h"
#include "host/host_files.h"

// The host's own books: what it did with each turn, by Message-ID, in DIR/books/ beside the
// history. The mailbox belongs to the player and his mail client, whose flags and file names say
// nothing to the host: a turn read, flagged or moved in a mail client still waits until the
// books say it was answered or shown.
//
// One file per Message-ID, named by its hash, written whole; lines "key value":
//
//   message-id dropline.1a2b3c4d5e6f7081.1797832685@example.org
//   state answered
//   game 14.03.07.88412
//   game-date 32312d31322d3236      (the game's date and players, each in hex: GameIdentity)
//   game-player 414e4e
//   game-player 424f42
//   move 3
//   player 424f42                   (the player's name in hex: the sender, or the addressee)
//   address bob@example.org         (a turn sent: where it went)
//   history 14.03.07.88412/0003-sent-9f8e7d6c5b4a3928.eml
//   digest 7f3a...                  (a refused message: which bytes were refused)
//   left 2                          (a turn left waiting: its place at the back of the queue)
//   reason the move is BOB's, not ANN's
namespace drex_host {

enum class BookState {
  kAnswered,  // a turn received: the game answered it with a move that went out
  kShown,     // a turn received: a move or a result the game showed
  kRefused,   // a message that claims to be a turn and is none for here (`reason`)
  kSent,      // a turn this installation sent
  kResent,    // a turn sent again under a new Message-ID (after a bounce, say)
  kWaiting,   // a turn received that a run left waiting (`reason`): it waits behind the others
};

struct BookEntry {
  std::string messageId;
  BookState state = BookState::kRefused;
  GameIdentity game;  // an entry of an older host has the identifier only
  int move = 0;
  std::string player;
  std::string address;
  std::string history;  // a turn sent: its file, relative to the history
  std::string digest;   // a refused message: MessageDigest of its bytes
  int left = 0;         // a turn left waiting: the higher, the later it was left
  std::string reason;   // one line
};

// The entry of a turn in this state: its Message-ID, game, move and the player it names.
BookEntry BookEntryOf(const TurnMessage& turn, BookState state);

// A name for a Message-ID from any machine: 16 hex digits of its 64-bit FNV-1a hash.
std::string MessageIdName(std::string_view message_id);
// A digest of a message's bytes: 16 hex digits of their 64-bit FNV-1a hash.
std::string MessageDigest(std::string_view bytes);

class Books {
 public:
  explicit Books(std::filesystem::path root) : root_(std::move(root)) {}

  // The entry of this Message-ID, or nothing. A damaged entry counts as none.
  std::optional<BookEntry> Find(std::string_view message_id) const;
  // Writes the entry, replacing the one of its Message-ID; flushed unless told otherwise.
  void Write(const BookEntry& entry, Flush flush = Flush::kYes) const;

 private:
  std::filesystem::path root_;
};

}  // namespace drex_host
