/*
 * Wraps the POSIX calls for opening, reading and writing files. The open functions report failure
 * through an invalid descriptor and errno, the transfer functions return an error number or 0, and
 * ReadRegularFile builds on both and throws instead. Callers of the open functions must therefore
 * look at errno before another call changes it.
 */
#include "platform/posix_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_drive.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/interrupts.h"

namespace platform {

UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode) {
  return OpenFile(path.c_str(), flags, mode);
}

UniqueFd OpenFile(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
    fd = ::open(path, flags | O_CLOEXEC, mode);
    // An open that waits (a FIFO without a writer) and is interrupted by a signal that asks
    // the run to stop gives up, with errno EINTR, so that the run can end.
  } while (fd < 0 && errno == EINTR && PendingInterrupt() == 0);
  return UniqueFd(fd);
}

UniqueFd OpenWithoutWaiting(const std::filesystem::path& path, int flags, mode_t mode) {
  return OpenWithoutWaiting(path.c_str(), flags, mode);
}

UniqueFd OpenWithoutWaiting(const char* path, int flags, mode_t mode) {
  // O_NONBLOCK is wanted for the open alone: a FIFO without a writer opens at once for reading,
  // and one without a reader fails for writing. The flag is cleared afterwards so that later reads
  // and writes block as usual.
  UniqueFd file = OpenFile(path, flags | O_NONBLOCK, mode);
  if (!file.valid()) return file;
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    // Closing may overwrite errno, so the fcntl error is put back for the caller.
    const int error = errno;
    file.Close();
    errno = error;
  }
  return file;
}

// A result of 0 with got below size means the end of the file. After an error, got still counts
// the bytes that arrived before it. With an offset, pread leaves the file position alone.
int ReadUpTo(int fd, char* data, std::size_t size, std::size_t& got, std::optional<off_t> offset) {
  got = 0;
  while (got < size) {
    const ssize_t n = offset
                          ? ::pread(fd, data + got, size - got, *offset + static_cast<off_t>(got))
                          : ::read(fd, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

bool WaitUntilReadable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  // A hangup or an error on the descriptor also counts as readable; a timeout and a failed poll
  // both give false.
  return ::poll(&entry, 1, timeout_ms) > 0;
}

// Makes a single read, so fewer bytes than asked are normal and EINTR goes back to the caller,
// unlike in ReadUpTo.
int ReadSome(int fd, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  const ssize_t n = ::read(fd, data, size);
  if (n < 0) return errno;
  got = static_cast<std::size_t>(n);
  return 0;
}

int WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = offset ? ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                        *offset + static_cast<off_t>(done))
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would repeat this loop forever, so it becomes an error.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::vector<std::uint8_t> ReadRegularFile(std::string_view shown_path,
                                          const std::filesystem::path& host_path,
                                          std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  ReadRegularFile(shown_path, host_path.native(), max_bytes, bytes);
  return bytes;
}

void ReadRegularFile(std::string_view shown_path, const std::string& host_path,
                     std::size_t max_bytes, std::vector<std::uint8_t>& bytes) {
  const UniqueFd file = OpenWithoutWaiting(host_path.c_str(), O_RDONLY);
  if (!file.valid()) ThrowDosError(errno, shown_path, true, host_path);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) ThrowDosError(errno, shown_path, true);
  // The type is checked before st_size is used, as the size of a pipe or device says nothing about
  // its contents.
  if (!S_ISREG(status.st_mode))
    throw FatalError{kNotAFileMessage, std::string(DosName(shown_path))};
  // The size now is a guess only: a file that grows meanwhile is read up to it.
  bytes.resize(std::min(max_bytes, static_cast<std::size_t>(status.st_size)));
  std::size_t got = 0;
  if (const int error =
          ReadUpTo(file.get(), reinterpret_cast<char*>(bytes.data()), bytes.size(), got)) {
    ThrowDosError(error, shown_path, true);
  }
  // A file that shrank after fstat gives fewer bytes, and the unused tail is cut off.
  bytes.resize(got);
}

}  // namespace platform
