/*
 * Appends one line to a log through a descriptor that lives for a single call, and raises the
 * first failure of open, write or close as a DOS error.
 */
#include "platform/log_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_errors.h"
#include "platform/posix_file.h"

namespace platform {
namespace {

constexpr mode_t kLogFileMode = 0644;

}  // namespace

void AppendLogLine(const char* path, std::string_view text) {
  UniqueFd fd = OpenWithoutWaiting(path, O_WRONLY | O_APPEND | O_CREAT, kLogFileMode);
  if (!fd.valid()) ThrowDosError(errno, path, false);
  std::string line(text);
  line += '\n';
  int error = WriteAll(fd.get(), line);
  // A close error counts only when the write succeeded.
  if (!fd.Close() && error == 0) error = errno;
  if (error != 0) ThrowDosError(error, path, false);
}

const char* LogPath(const char* variable) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace platform
