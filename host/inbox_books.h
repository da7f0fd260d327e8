#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host's books of its inbox: what each message it looked at was, so that a run reads a
// message once, however much mail that is no turn lies in the inbox. A message is known by its
// place ("new/NAME" or "cur/NAME") together with its inode number: a file renamed (a flag a mail
// client adds) or put in its place is new to the books and looked at again. Turns that wait are
// never in these books: they are read by every run.
//
// DIR/books/inbox, lines of the host's own: a key (16 hex digits, the hash of the place and the
// inode, so a run finds a message without a string for each), what the message was, the inode,
// the place with every byte outside printable ASCII, the space and "%" written as %XX, and a
// reason. A key is only a quick way to the line: the line's place and inode must match too. The
// lines are written in the order the folders list the messages, so a run finds most of them by
// reading the books alongside the listing.
//
//   drex-host inbox 2
//   user 414e4e                                                (the local user's name in hex)
//   9a0c... mail 1835041 new/1797832685.M1P2.example.org       (no turn)
//   41d2... report 1835044 new/1797832699.M3P4.example.org     (no turn; may be a bounce)
//   07be... done 1835050 cur/1797832700.M5P6.example.org:2,S   (a turn played, shown, or known)
//   c3f1... refused 1835051 new/1797832711.M7P8.example.org the move is BOB's, not ANN's
//   5e6a... special 1835060 new/fifo a named pipe              (no regular file: never opened)
//
// The books of another local user, or a file that is not these books, count as empty.
namespace drex_host {

enum class SeenKind { kMail, kReport, kDone, kRefused, kSpecial };

struct SeenMessage {
  SeenKind kind = SeenKind::kMail;
  std::string reason;  // refused: why; special: what the file is; one line
};

class InboxBooks {
 public:
  // Reads the books. A fault of reading them is a HostError.
  InboxBooks(std::filesystem::path file, std::string_view local_user);

  // What the message at this place with this inode was, looked for where the books' order puts
  // it (after the last one found), or nothing. Marks it as still in the inbox. Call it for the
  // messages in the order the folders list them; then FindAmongTheRest for those not found.
  std::optional<SeenMessage> Find(std::string_view folder, std::string_view name, ino_t inode);
  // The same among all the lines no message has been found at: nothing when the books do not
  // know the message.
  std::optional<SeenMessage> FindAmongTheRest(std::string_view folder, std::string_view name,
                                              ino_t inode);
  // Books a message looked at now.
  void Add(std::string_view folder, std::string_view name, ino_t inode, const SeenMessage& seen);

  // Writes what was added with one write and one flush: appended, or the whole books anew when
  // most of what they hold is gone from the inbox (or they were another user's).
  void Save();

 private:
  struct Line {
    std::uint32_t offset = 0;  // in text_
    std::uint32_t length = 0;  // without its line end
  };
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t line = 0;  // index into lines_, plus one; 0 for an empty slot
  };
  std::string_view TextOf(std::size_t line) const {
    return std::string_view(text_).substr(lines_[line].offset, lines_[line].length);
  }
  std::optional<SeenMessage> Take(std::size_t line, std::string_view folder, std::string_view name,
                                  ino_t inode);
  void BuildTable();

  std::filesystem::path file_;
  std::string header_;
  bool fresh_ = false;  // no usable books were read: Save writes them whole
  std::string text_;    // the books as read
  std::vector<Line> lines_;
  std::vector<char> present_;  // by line: found in the inbox by this scan
  // The books are written in the order the folders list the messages, so the next message is
  // most often at the line after the last one found. The table of keys holds only the lines no
  // message was found at during the listing: a few, unless the order changed.
  std::size_t cursor_ = 0;
  std::vector<Slot> slots_;
  std::string added_;  // lines to append
};

}  // namespace drex_host
