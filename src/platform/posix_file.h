#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one layer through which the platform touches host files: an owned descriptor, the read
// and write loops, and whole-file reading. Functions that return an int give 0 on success and
// the errno of a failure otherwise; the callers turn it into the DOS message with the path.
namespace platform {

// An owned POSIX file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Close(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now; false (with errno set) when the close failed. An interrupted close has closed
  // the descriptor all the same on Linux, so it counts as done.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// open(2), going on after interruptions (but not after a signal that asks the run to stop,
// interrupts.h), always close-on-exec. An invalid descriptor (errno set) on failure.
UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0);
UniqueFd OpenFile(const char* path, int flags, mode_t mode = 0);

// Opens without ever waiting, as needed for a name that may be a FIFO or a device: the open
// itself does not block (a FIFO without a writer or reader does not hold the program), and the
// descriptor is switched back to blocking reads and writes afterwards.
UniqueFd OpenWithoutWaiting(const std::filesystem::path& path, int flags, mode_t mode = 0);
UniqueFd OpenWithoutWaiting(const char* path, int flags, mode_t mode = 0);

// Reads up to `size` bytes, at `offset` or (without one) at the file position, until the end
// of the file; `got` says how many arrived. Goes on after short reads and interruptions.
int ReadUpTo(int fd, char* data, std::size_t size, std::size_t& got,
             std::optional<off_t> offset = std::nullopt);

// Waits until a read of the descriptor would not block (data, the end of the file or an
// error), for at most `timeout_ms`; false when the time ran out or a signal came first.
bool WaitUntilReadable(int fd, int timeout_ms);

// One read of what is there, up to `size` bytes (0 at the end of the file). An interrupted read
// gives EINTR, so that a caller waiting on a pipe can look at the signal.
int ReadSome(int fd, char* data, std::size_t size, std::size_t& got);

// Writes all of `bytes`, at `offset` or (without one) at the file position, going on after
// short writes and interruptions.
int WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset = std::nullopt);

// The first `max_bytes` bytes (or fewer) of an existing regular file. A name that is missing,
// is not a regular file (a directory, a FIFO, a device) or cannot be read ends with FatalError
// naming `shown_path`; the open never waits.
std::vector<std::uint8_t> ReadRegularFile(std::string_view shown_path,
                                          const std::filesystem::path& host_path,
                                          std::size_t max_bytes);
// The same into `bytes`, whose storage is kept where it is large enough (a reader of the same
// files again and again keeps one buffer); on a fault `bytes` holds nothing useful.
void ReadRegularFile(std::string_view shown_path, const std::string& host_path,
                     std::size_t max_bytes, std::vector<std::uint8_t>& bytes);

}  // namespace platform
