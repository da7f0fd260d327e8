/*
 * Reads files up to a size limit, replaces files whole, makes directories, searches PATH and takes
 * advisory locks. The readers share OpenRegularFile, which reports a missing file as an empty
 * result and throws for other failures. WriteFileAtomically fills a new file from MakeFreshFile in
 * the target's own directory, then flushes, closes and renames it, and flushes the directory last.
 * That order matters: the target's name must not lead to the new bytes before they are complete.
 */
#include "host/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include "host/host_error.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// The regular file opened for reading with its size, or nothing when it does not exist.
struct OpenedFile {
  platform::UniqueFd fd;
  off_t size = 0;
};
// The type and size are taken from the open descriptor, not from the path, so they describe the
// very file that is then read, even if the path is replaced meanwhile.
std::optional<OpenedFile> OpenRegularFile(const fs::path& path, int flags) {
  OpenedFile file{platform::OpenWithoutWaiting(path, O_RDONLY | flags), 0};
  if (!file.fd.valid()) {
    if (errno == ENOENT) return std::nullopt;
    ThrowFileError("Cannot open", path, errno);
  }
  struct stat info {};
  if (::fstat(file.fd.get(), &info) != 0) ThrowFileError("Cannot read", path, errno);
  if (!S_ISREG(info.st_mode)) throw HostError("Not a regular file: " + ShownPath(path));
  file.size = info.st_size;
  return file;
}

}  // namespace

std::optional<std::string> ReadFileIfPresent(const fs::path& path, std::size_t max_bytes) {
  std::optional<OpenedFile> opened = OpenRegularFile(path, 0);
  if (!opened) return std::nullopt;
  const platform::UniqueFd& fd = opened->fd;
  if (static_cast<std::size_t>(opened->size) > max_bytes) {
    throw HostError("File too large (over " + std::to_string(max_bytes) +
                    " bytes): " + path.string());
  }
  // One byte more than allowed tells a file that grew while it was read.
  std::string bytes(max_bytes + 1, '\0');
  std::size_t got = 0;
  if (const int error = platform::ReadUpTo(fd.get(), bytes.data(), bytes.size(), got)) {
    ThrowFileError("Cannot read", path, error);
  }
  // With a limit of 100 the buffer holds 101 bytes: got is at most 100 for a file within the
  // limit, and 101 shows there was more.
  if (got > max_bytes) {
    throw HostError("File too large (over " + std::to_string(max_bytes) +
                    " bytes): " + path.string());
  }
  bytes.resize(got);
  return bytes;
}

std::optional<FileHead> ReadFileHead(const fs::path& path, std::size_t max_bytes) {
  // A link as the last part of the path makes the open fail, so it ends in a HostError and is not
  // followed.
  std::optional<OpenedFile> opened = OpenRegularFile(path, O_NOFOLLOW);
  if (!opened) return std::nullopt;
  const platform::UniqueFd& fd = opened->fd;
  FileHead head;
  head.bytes.resize(max_bytes + 1);
  std::size_t got = 0;
  if (const int error = platform::ReadUpTo(fd.get(), head.bytes.data(), head.bytes.size(), got)) {
    ThrowFileError("Cannot read", path, error);
  }
  // With max_bytes 10, a file of 10 bytes is whole; one of 11 or more fills the extra byte, so it
  // is cut to 10 and marked as not whole.
  head.whole = got <= max_bytes;
  head.bytes.resize(head.whole ? got : max_bytes);
  return head;
}

std::string ReadExistingFile(const fs::path& path, std::size_t max_bytes) {
  std::optional<std::string> bytes = ReadFileIfPresent(path, max_bytes);
  if (!bytes) throw HostError("File not found: " + path.string());
  return *bytes;
}

void SyncDirectory(const fs::path& directory) {
  platform::UniqueFd fd = platform::OpenFile(directory, O_RDONLY | O_DIRECTORY);
  if (!fd.valid() || ::fsync(fd.get()) != 0) ThrowFileError("Cannot flush", directory, errno);
}

namespace {

// A name in the directory for the new bytes, made here with O_EXCL|O_NOFOLLOW, so that nothing
// planted under that name (a link to another file, in a folder shared with others) is written
// through. The usual name ".<name>.new" is taken when free; one of this user's left by a killed
// writer is removed and taken; anything else there is left alone and a fresh name chosen.
struct FreshFile {
  fs::path path;
  platform::UniqueFd fd;
};
FreshFile MakeFreshFile(const fs::path& directory, const std::string& name, mode_t mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FreshFile fresh{directory / ("." + name + ".new"), platform::UniqueFd()};
  const auto open = [&] {
    fresh.fd = platform::OpenFile(fresh.path, kFlags, mode);
    return fresh.fd.valid() ? 0 : errno;
  };
  int error = open();
  struct stat info {};
  // The leftover is removed only if it is a regular file of this user with a single name. The
  // second open is exclusive again, so if another process takes the name in between, the loop
  // below picks a new one.
  if (error == EEXIST && ::lstat(fresh.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_uid == ::geteuid() && info.st_nlink == 1 && ::unlink(fresh.path.c_str()) == 0) {
    error = open();
  }
  std::random_device random;
  // Only a name already taken is worth another try; any other error leaves the loop and is thrown.
  for (int attempt = 0; error == EEXIST && attempt < 16; ++attempt) {
    char suffix[24];
    // A dot, sixteen hex digits, ".new" and the closing null take 22 of the 24 bytes.
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.new", random(), random());
    fresh.path = directory / ("." + name + suffix);
    error = open();
  }
  if (error != 0) ThrowFileError("Cannot write", fresh.path, error);
  return fresh;
}

}  // namespace

void SyncDirectoryOf(const fs::path& file) {
  const fs::path directory = file.parent_path();
  platform::UniqueFd fd = platform::OpenFile(directory, O_RDONLY | O_DIRECTORY);
  // A directory may allow its files to be reached but not be opened for reading itself. The file
  // is then opened instead, and syncfs flushes the whole file system that holds it.
  if (!fd.valid() && errno == EACCES) {
    fd = platform::OpenFile(file, O_RDONLY | O_NOFOLLOW);
    if (!fd.valid() || ::syncfs(fd.get()) != 0) ThrowFileError("Cannot flush", directory, errno);
    return;
  }
  if (!fd.valid() || ::fsync(fd.get()) != 0) ThrowFileError("Cannot flush", directory, errno);
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes, Flush flush, mode_t mode) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  FreshFile fresh = MakeFreshFile(directory, path.filename().string(), mode);
  {
    platform::UniqueFd fd = std::move(fresh.fd);
    // The mode is the file's whatever the umask.
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = platform::WriteAll(fd.get(), bytes);
    if (error == 0 && flush == Flush::kYes && ::fsync(fd.get()) != 0) error = errno;
    // Closing can still report a failed write, so it is checked before the rename; the target
    // keeps its old content on any error up to here.
    if (error == 0 && !fd.Close()) error = errno;
    if (error != 0) {
      ::unlink(fresh.path.c_str());
      ThrowFileError("Cannot write", path, error);
    }
  }
  // Both names lie in one directory, so the rename replaces the target in a single step.
  if (::rename(fresh.path.c_str(), path.c_str()) != 0) {
    // Saved at once, because unlink may change errno.
    const int error = errno;
    ::unlink(fresh.path.c_str());
    ThrowFileError("Cannot write", path, error);
  }
  // Makes the rename itself last through a crash. If this throws, the new content is already in
  // place under the target's name.
  if (flush == Flush::kYes) SyncDirectory(directory);
}

void MakeDirectories(const fs::path& directory, mode_t mode) {
  std::error_code error;
  if (fs::is_directory(directory, error)) return;
  const fs::path parent = directory.parent_path();
  // Works upward until a directory exists; the comparison stops at the root, which is its own
  // parent.
  if (!parent.empty() && parent != directory) MakeDirectories(parent, mode);
  // Another process may have made the directory since the check above, so EEXIST is accepted here;
  // the check below then rejects a name held by something else.
  if (::mkdir(directory.c_str(), mode) != 0 && errno != EEXIST) {
    ThrowFileError("Cannot make the directory", directory, errno);
  }
  if (!fs::is_directory(directory, error)) {
    throw HostError("Not a directory: " + directory.string());
  }
}

std::optional<fs::path> FindOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    // Empty parts are skipped: "/usr/bin::/bin" searches just the two named directories and not
    // the current one.
    if (!part.empty()) {
      const fs::path candidate = fs::path(part) / name;
      std::error_code error;
      if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

FileLock::FileLock(const fs::path& path, mode_t mode) {
  // Read-only, so that a lock another user made serves this one too (flock needs no write
  // permission); never through a link, which could make a file elsewhere.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
  // Creating exclusively tells the maker, who sets the mode, from those who open an existing lock.
  // If the file disappears between the two opens, the round is repeated.
  for (int attempt = 0; attempt < 8 && !fd_.valid(); ++attempt) {
    fd_ = platform::OpenWithoutWaiting(path, kFlags | O_CREAT | O_EXCL, mode);
    if (fd_.valid()) {
      if (::fchmod(fd_.get(), mode) != 0) ThrowFileError("Cannot make", path, errno);
      break;
    }
    if (errno == EEXIST) fd_ = platform::OpenWithoutWaiting(path, kFlags);
    if (!fd_.valid() && errno != ENOENT) {  // ENOENT: removed in between, made again
      // A link at the path leaves no valid descriptor, so the message below explains it.
      if (errno == ELOOP) break;
      ThrowFileError("Cannot open", path, errno);
    }
  }
  struct stat info {};
  if (!fd_.valid() || ::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw HostError("The lock is not a plain file (a link, say); remove it and run again: " +
                    path.string());
  }
  // Tried without blocking first, so that the notice is printed only when there is a wait. The
  // lock belongs to the open file, so a child that inherited the descriptor keeps it held until
  // its copy is closed too.
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK) ThrowFileError("Cannot lock", path, errno);
  std::fprintf(stderr, "drex-host: waiting for %s (another drex-host or its game works there)\n",
               path.parent_path().c_str());
  while (::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) ThrowFileError("Cannot lock", path, errno);
  }
}

}  // namespace drex_host
