#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>
#include <utility>

// Small POSIX file helpers shared by the platform's file services.
namespace platform {

// An owned POSIX file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; the errno of a failed close is left for the caller.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes all of bytes at the file position, going on after short writes and interruptions.
// Returns the errno of a failure, else 0.
int WriteAll(int fd, std::string_view bytes);

}  // namespace platform
