#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The host's books of its inbox: what each message it looked at was, so that a run reads a
// message once, however much mail that is no turn lies in the inbox. A message is known by its
// place ("new/NAME" or "cur/NAME") together with its inode number: a file renamed (a flag a mail
// client adds) or put in its place is new to the books and looked at again. Turns that wait are
// never in these books: they are read by every run.
//
// DIR/books/inbox, lines of the host's own; a name is written with every byte outside
// printable ASCII, the space and "%" as %XX:
//
//   drex-host inbox 1
//   user 414e4e                                        (the local user's name in hex)
//   mail 1835041 new/1797832685.M1P2.example.org       (no turn)
//   report 1835044 new/1797832699.M3P4.example.org     (no turn; may be a bounce of a turn)
//   done 1835050 cur/1797832700.M5P6.example.org:2,S   (a turn played, shown, or known before)
//   refused 1835051 new/1797832711.M7P8.example.org the move is BOB's, not ANN's
//   special 1835060 new/fifo a named pipe              (no regular file: never opened)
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

  // What the message at this place with this inode was, or nothing when the books do not know
  // it. Marks it as still in the inbox.
  const SeenMessage* Find(std::string_view folder, std::string_view name, ino_t inode);
  // Books a message looked at now.
  void Add(std::string_view folder, std::string_view name, ino_t inode, SeenMessage seen);

  // Writes what was added with one write and one flush: appended, or the whole books anew when
  // most of what they hold is gone from the inbox (or they were another user's).
  void Save();

  // The place as the books write it: "new/NAME" with the name escaped.
  static std::string PlaceOf(std::string_view folder, std::string_view name);

 private:
  struct Line {
    ino_t inode = 0;
    SeenMessage seen;
    bool present = false;
  };
  std::filesystem::path file_;
  std::string header_;
  bool fresh_ = false;  // no usable books were read: Save writes them whole
  std::unordered_map<std::string, Line> lines_;
  std::vector<std::string> added_;  // places, in the order added
};

}  // namespace drex_host
