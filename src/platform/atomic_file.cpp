#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/dos_errors.h"
#include "platform/posix_file.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask, as for any file the program makes
std::atomic<unsigned> temp_file_counter{0};

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temp_path =
      path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temp_file_counter++);
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) ThrowDosError(errno, path, false);
  int error =
      WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && std::rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.c_str());
    ThrowDosError(error, path, false);
  }
}

}  // namespace platform
