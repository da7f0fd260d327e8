#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix_file.h"

// The host's file handling: every fault is a HostError naming the file, and every file that
// another step relies on is written whole or not at all.
namespace drex_host {

// The whole regular file, or nothing when it does not exist. A file longer than `max_bytes` is
// refused (HostError), as is anything that is not a regular file.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& path,
                                             std::size_t max_bytes);
// The first `max_bytes` of a regular file (not followed when it is a link), and whether that was
// all of it; nothing when it does not exist.
struct FileHead {
  std::string bytes;
  bool whole = true;
};
std::optional<FileHead> ReadFileHead(const std::filesystem::path& path, std::size_t max_bytes);

// As ReadFileIfPresent; a missing file is a HostError too.
std::string ReadExistingFile(const std::filesystem::path& path, std::size_t max_bytes);

// Writes the bytes to a fresh file beside `path` (made O_EXCL|O_NOFOLLOW, never through a
// link planted there), flushes it, renames it over `path` and flushes the directory: afterwards
// the file holds the new bytes or, after a fault, the old ones. With Flush::kNo nothing is
// flushed: the file is still whole or absent, but may be lost in a crash. The file gets `mode`
// whatever the umask: the host's own files are its user's alone (0600); a file in the network
// folder is readable by the folder's group too (0640).
enum class Flush { kYes, kNo };
inline constexpr mode_t kPrivateFile = 0600;
inline constexpr mode_t kGroupFile = 0640;
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         Flush flush = Flush::kYes, mode_t mode = kPrivateFile);

// Flushes a directory, so that a rename or a new name in it outlives a crash.
void SyncDirectory(const std::filesystem::path& directory);
// Flushes the directory that holds `file`, so that the file's name there outlives a crash; in a
// directory this user may not read (another user's inbox) the file system holding the file
// (this user's) is flushed instead.
void SyncDirectoryOf(const std::filesystem::path& file);

// Makes the directory and its parents where missing, with `mode` as the umask leaves it: the
// host's own directories are its user's alone (0700); one shared with others passes 0777.
inline constexpr mode_t kPrivateDirectory = 0700;
inline constexpr mode_t kSharedDirectory = 0777;
void MakeDirectories(const std::filesystem::path& directory, mode_t mode = kPrivateDirectory);

// The first executable file of this name in a directory of $PATH.
std::optional<std::filesystem::path> FindOnPath(std::string_view name);

// Holds an exclusive lock on a file (made when missing) for its lifetime, so that two hosts
// never work on one installation at once. When another process holds it, says so on standard
// error and waits. The game a host starts holds the lock too (it inherits `fd()`), so a game
// left running by a killed host keeps the next host out until it ends. The file is opened
// read-only (a lock another user made serves too) and never through a link: a lock that is not
// a plain file is a HostError.
class FileLock {
 public:
  // A lock file the host makes gets `mode` whatever the umask: its user's alone by default.
  explicit FileLock(const std::filesystem::path& path, mode_t mode = kPrivateFile);
  int fd() const { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
};

}  // namespace drex_host
