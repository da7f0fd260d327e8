#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>

#include "platform/errors.h"

// Writing a tool's output so that a reader never sees half a file: the data go to a temporary
// file beside the target, which is flushed to disk and then renamed over it. Failures throw
// FatalError naming the file; the temporary file is removed and the old target left alone.
namespace tools {

// The name of the temporary file that stands in for `target` until it is complete.
inline std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
}

// Calls `write_to(temporary_path)` to make the file, then renames it over `target`.
inline void ReplaceFileAtomically(const std::filesystem::path& target,
                                  const std::function<void(const std::string&)>& write_to) {
  const std::filesystem::path temporary = TemporaryPathFor(target);
  try {
    write_to(temporary.string());
  } catch (FatalError& error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    error.path = target.string();  // the temporary name means nothing to the user
    throw;
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
  // Flush before the rename so that a crash leaves either the old or the new file.
  const int fd = ::open(temporary.c_str(), O_RDONLY);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int sync_error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced || std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = synced ? errno : sync_error;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw FatalError{std::strerror(error), target.string()};
  }
}

// Writes `bytes` as the whole content of `target`.
inline void WriteFileAtomically(const std::filesystem::path& target,
                                std::span<const std::uint8_t> bytes) {
  ReplaceFileAtomically(target, [&bytes](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw FatalError{std::strerror(errno), path};
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        ::close(fd);
        throw FatalError{std::strerror(error), path};
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw FatalError{std::strerror(errno), path};
  });
}

}  // namespace tools
