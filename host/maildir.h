#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A Maildir: new/ for messages not yet looked at, cur/ for those looked at (with flags after
// ":2," in the name), tmp/ for messages being written. A message is written and flushed in tmp/
// and then renamed into new/, so a reader never sees half of one.
namespace drex_host {

class Maildir {
 public:
  explicit Maildir(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // Makes the root, new/, cur/ and tmp/ where missing. HostError on failure.
  void Create() const;
  // new/, cur/ and tmp/ are all directories.
  bool Exists() const;

  // Delivers a message under the unique name `unique` (1 to 200 letters, digits, ".", "-", "_",
  // not starting with "."; anything else is a HostError): written and flushed in tmp/, renamed
  // to new/, the directory flushed. When a message of that unique name is already in new/ or
  // cur/ (a delivery repeated after a kill), nothing is written and the result is false.
  // HostError on failure, with tmp/ left clean. With `mode` the message gets it whatever the
  // umask (delivered into another user's inbox, it must be his to read). A deliverer who may
  // not list cur/ (another user's inbox) looks there only for the unique name without flags.
  bool Deliver(std::string_view unique, std::string_view bytes,
               std::optional<mode_t> mode = std::nullopt) const;

  struct Message {
    std::filesystem::path path;
    std::string unique;  // the name without ":2,<flags>"
    std::string flags;   // the flag letters, "" for a message in new/
    bool inNew = false;
  };
  // The messages of new/ and cur/ (not tmp/), oldest first: by modification time, then by
  // name. Names starting with "." are skipped, and so is anything but a regular file.
  std::vector<Message> List() const;

  // An entry of new/ or cur/ as the folder lists it: nothing has looked at the file yet.
  struct Entry {
    bool inNew = false;
    std::string name;
    ino_t inode = 0;
  };
  // Calls `visit` for every entry of new/ and cur/ but the names starting with ".", in the
  // folders' order, with a name valid for the call only: a folder of 100,000 messages is listed
  // without a string, a path or a look at the file for each.
  void ForEachEntry(
      const std::function<void(bool in_new, std::string_view name, ino_t inode)>& visit) const;
  // The message an entry names: its path, unique name and flags.
  Message MessageOf(const Entry& entry) const;

  // The message of this unique name, in new/ or cur/ (with any flags), or nothing.
  std::optional<Message> FindByUnique(std::string_view unique) const;
  // The message at "new/NAME" or "cur/NAME", when a regular file is there; else nothing.
  std::optional<Message> MessageAt(std::string_view place) const;

  // Adds one flag (a letter) to the message, keeping the flags it has, in ASCII order, and moves
  // it to cur/ as a mail client does; never replaces a file. The message with its new path and
  // flags, or nothing when it is no longer where it was or its new name is taken (left alone).
  std::optional<Message> AddFlag(const Message& message, char flag) const;
  // Moves the message out of the Maildir into `directory` (made when missing) under its name, or
  // that name and a fresh unique name when it is taken there: nothing is replaced. False when
  // the message is no longer where it was.
  bool MoveOut(const Message& message, const std::filesystem::path& directory) const;

 private:
  std::filesystem::path root_;
};

// The order messages arrived in, oldest first: by modification time, then by unique name and
// path. List and the inbox scan both take messages in this order.
struct ArrivedMessage {
  const Maildir::Message& message;
  std::int64_t seconds;
  long nanoseconds;
};
bool ArrivedBefore(const ArrivedMessage& a, const ArrivedMessage& b);

// A unique name for a new message: "<seconds>.M<microseconds>P<pid>R<random hex>.<host>".
std::string NewUniqueName();

}  // namespace drex_host
