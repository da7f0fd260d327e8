#include "host/maildir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>
#include <tuple>

#include "host/host_error.h"
#include "host/host_files.h"
#include "platform/posix_file.h"
#include "platform/shown_text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfo = ":2,";
// A unique name leaves room for ":2," and flags within a file name of 255 bytes.
constexpr std::size_t kUniqueLimit = 200;

bool IsUniqueCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-' || c == '_';
}

// Letters, digits, ".", "-", "_", not starting with "." (a reader skips such names).
bool IsValidUnique(std::string_view unique) {
  return !unique.empty() && unique.size() <= kUniqueLimit && unique.front() != '.' &&
         std::all_of(unique.begin(), unique.end(), IsUniqueCharacter);
}

// Whether anything (a file, a link, a directory) has this name. A missing directory on the
// way counts as absent; any other fault is a HostError.
bool NameTaken(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  ThrowFileError("cannot look at", path, errno);
}

// Renames without replacing a file that is there; false, with `error` EEXIST, when one is. On a
// file system that cannot refuse to replace, a hard link to the new name and the old name's
// removal do the same: link(2) never replaces.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to, int& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return false;
  }
  error = 0;
  if (::unlink(from.c_str()) == 0) return true;
  error = errno;
  return false;
}

}  // namespace

void Maildir::Create() const {
  for (const fs::path& dir : {root_, root_ / "new", root_ / "cur", root_ / "tmp"}) {
    MakeDirectories(dir, kPrivateDirectory);
  }
}

bool Maildir::Exists() const {
  std::error_code error;
  return fs::is_directory(root_ / "new", error) && fs::is_directory(root_ / "cur", error) &&
         fs::is_directory(root_ / "tmp", error);
}

bool Maildir::Deliver(std::string_view unique, std::string_view bytes,
                      std::optional<mode_t> mode) const {
  if (!IsValidUnique(unique)) {
    throw HostError("not a unique name for a message in " + root_.string() + ": \"" +
                    platform::ShownInMessage(unique) + "\"");
  }
  const std::string name(unique);
  const fs::path tmp = root_ / "tmp" / name;
  const fs::path target = root_ / "new" / name;
  const fs::path cur = root_ / "cur";

  // A delivery repeated after a kill finds its message, in new/ or already looked at in cur/.
  if (NameTaken(target) || NameTaken(cur / name)) return false;
  std::error_code error;
  fs::directory_iterator it(cur, error);
  // Another user's inbox may not let the deliverer list cur/ (the iterator is then at its
  // end): the addressee's host knows a turn delivered twice by its Message-ID.
  if (error == std::errc::permission_denied) error.clear();
  if (error) ThrowFileError("cannot read the folder", cur, error.value());
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == ':') {
      return false;
    }
  }
  if (error) ThrowFileError("cannot read the folder", cur, error.value());

  // A file left in tmp/ by a delivery that was killed is written anew.
  if (NameTaken(tmp) && ::unlink(tmp.c_str()) != 0) {
    ThrowFileError("cannot remove the unfinished message", tmp, errno);
  }
  platform::UniqueFd file = platform::OpenFile(tmp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!file.valid()) ThrowFileError("cannot create the message", tmp, errno);
  const auto fail = [&](std::string_view what, const fs::path& path, int code) {
    file.Close();
    ::unlink(tmp.c_str());
    ThrowFileError(what, path, code);
  };
  if (mode && ::fchmod(file.get(), *mode) != 0) fail("cannot write the message", tmp, errno);
  if (const int code = platform::WriteAll(file.get(), bytes); code != 0) {
    fail("cannot write the message", tmp, code);
  }
  if (::fsync(file.get()) != 0) fail("cannot flush the message", tmp, errno);
  if (!file.Close()) fail("cannot write the message", tmp, errno);
  int code = 0;
  if (!RenameWithoutReplacing(tmp, target, code)) {
    ::unlink(tmp.c_str());
    // Another delivery of the same message came in between.
    if (code == EEXIST) return false;
    ThrowFileError("cannot deliver the message to", target, code);
  }
  SyncDirectoryOf(target);
  return true;
}

void Maildir::ForEachEntry(
    const std::function<void(bool in_new, std::string_view name, ino_t inode)>& visit) const {
  for (const bool inNew : {true, false}) {
    const fs::path dir = root_ / (inNew ? "new" : "cur");
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
    if (!stream) ThrowFileError("cannot read the folder", dir, errno);
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(stream.get());
      if (entry == nullptr) {
        if (errno != 0) ThrowFileError("cannot read the folder", dir, errno);
        break;
      }
      if (entry->d_name[0] == '.' || entry->d_name[0] == '\0') continue;
      visit(inNew, entry->d_name, entry->d_ino);
    }
  }
}

Maildir::Message Maildir::MessageOf(const Entry& entry) const {
  Message message;
  message.path = root_ / (entry.inNew ? "new" : "cur") / entry.name;
  message.inNew = entry.inNew;
  // "<unique>:2,<flags>"; a message in new/ has no flags yet.
  const std::size_t colon = entry.name.find(':');
  message.unique = entry.name.substr(0, colon);
  if (!entry.inNew && colon != std::string::npos &&
      entry.name.compare(colon, kInfo.size(), kInfo) == 0) {
    message.flags = entry.name.substr(colon + kInfo.size());
  }
  return message;
}

std::vector<Maildir::Message> Maildir::List() const {
  struct Found {
    Message message;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
  };
  std::vector<Entry> entries;
  ForEachEntry([&](bool in_new, std::string_view name, ino_t inode) {
    entries.push_back(Entry{in_new, std::string(name), inode});
  });
  std::vector<Found> found;
  for (const Entry& entry : entries) {
    Found item;
    item.message = MessageOf(entry);
    struct stat info {};
    if (::lstat(item.message.path.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;  // taken by a reader meanwhile
      ThrowFileError("cannot look at", item.message.path, errno);
    }
    if (!S_ISREG(info.st_mode)) continue;
    item.seconds = info.st_mtim.tv_sec;
    item.nanoseconds = info.st_mtim.tv_nsec;
    found.push_back(std::move(item));
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return ArrivedBefore({a.message, a.seconds, a.nanoseconds},
                         {b.message, b.seconds, b.nanoseconds});
  });
  std::vector<Message> messages;
  messages.reserve(found.size());
  for (Found& entry : found) messages.push_back(std::move(entry.message));
  return messages;
}

std::optional<Maildir::Message> Maildir::FindByUnique(std::string_view unique) const {
  if (unique.empty()) return std::nullopt;
  const std::string name(unique);
  struct stat info {};
  if (::lstat((root_ / "new" / name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return Message{root_ / "new" / name, name, "", true};
  }
  std::error_code error;
  const fs::path cur = root_ / "cur";
  for (fs::directory_iterator it(cur, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry != name && entry.rfind(name + ":", 0) != 0) continue;
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    Message message{it->path(), name, "", false};
    const std::size_t colon = entry.find(':');
    if (colon != std::string::npos && entry.compare(colon, kInfo.size(), kInfo) == 0) {
      message.flags = entry.substr(colon + kInfo.size());
    }
    return message;
  }
  return std::nullopt;
}

std::optional<Maildir::Message> Maildir::MessageAt(std::string_view place) const {
  const std::size_t slash = place.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view folder = place.substr(0, slash);
  const std::string name(place.substr(slash + 1));
  if ((folder != "new" && folder != "cur") || name.empty() || name.front() == '.' ||
      name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  const fs::path path = root_ / std::string(folder) / name;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  Message message{path, name.substr(0, name.find(':')), "", folder == "new"};
  const std::size_t colon = name.find(':');
  if (!message.inNew && colon != std::string::npos &&
      name.compare(colon, kInfo.size(), kInfo) == 0) {
    message.flags = name.substr(colon + kInfo.size());
  }
  return message;
}

std::optional<Maildir::Message> Maildir::AddFlag(const Message& message, char flag) const {
  if (!((flag >= 'A' && flag <= 'Z') || (flag >= 'a' && flag <= 'z'))) {
    throw HostError("not a flag of a mail message: " + std::string(1, flag));
  }
  if (message.flags.find(flag) != std::string::npos) return message;
  if (message.unique.empty() || message.unique.find('/') != std::string::npos) {
    throw HostError("not a message of " + ShownPath(root_) + ": " + ShownPath(message.path));
  }
  // The flags stay as the mail client left them, in ASCII order, with this one among them.
  std::string flags = message.flags + flag;
  std::sort(flags.begin(), flags.end());
  Message moved = message;
  moved.path = root_ / "cur" / (message.unique + std::string(kInfo) + flags);
  moved.flags = flags;
  moved.inNew = false;
  int code = 0;
  if (!RenameWithoutReplacing(message.path, moved.path, code)) {
    // Gone (a mail client moved it meanwhile) or a message of that name is there: left alone.
    if (code == ENOENT || code == EEXIST) return std::nullopt;
    ThrowFileError("cannot flag the message", message.path, code);
  }
  SyncDirectory(root_ / "cur");
  // The old name must not come back after a crash, as a second copy of the message.
  if (message.path.parent_path() != root_ / "cur") SyncDirectory(message.path.parent_path());
  return moved;
}

bool Maildir::MoveOut(const Message& message, const fs::path& directory) const {
  MakeDirectories(directory, kPrivateDirectory);
  const std::string name = message.path.filename().string();
  fs::path target = directory / name;
  int code = 0;
  bool moved = RenameWithoutReplacing(message.path, target, code);
  if (!moved && code == EEXIST) {
    target = directory / (name + "." + NewUniqueName());
    moved = RenameWithoutReplacing(message.path, target, code);
  }
  if (!moved) {
    if (code == ENOENT) return false;
    ThrowFileError("cannot move the message", message.path, code);
  }
  SyncDirectory(directory);
  SyncDirectory(message.path.parent_path());
  return true;
}

bool ArrivedBefore(const ArrivedMessage& a, const ArrivedMessage& b) {
  return std::tie(a.seconds, a.nanoseconds, a.message.unique, a.message.path) <
         std::tie(b.seconds, b.nanoseconds, b.message.unique, b.message.path);
}

std::string NewUniqueName() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::random_device device;
  const std::uint64_t random = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
    std::snprintf(host, sizeof host, "localhost");
  }
  // Any character a unique name may not hold ("/" and ":" among them) becomes "_".
  std::string hostName(host);
  for (char& c : hostName) {
    if (!IsUniqueCharacter(c)) c = '_';
  }
  char text[96];
  std::snprintf(text, sizeof text, "%lld.M%06ldP%ldR%016llx.", static_cast<long long>(now.tv_sec),
                static_cast<long>(now.tv_nsec / 1000), static_cast<long>(::getpid()),
                static_cast<unsigned long long>(random));
  std::string name = text + hostName;
  if (name.size() > kUniqueLimit) name.resize(kUniqueLimit);
  return name;
}

}  // namespace drex_host
