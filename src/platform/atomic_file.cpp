#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/dos_errors.h"
#include "platform/interrupts.h"
#include "platform/posix_file.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask, as for any file the program makes
// A temporary name already taken (left by a run that was killed, whose process number has come
// round again) is passed over for the next; after this many the write gives up.
constexpr int kTemporaryNameTries = 100;
std::atomic<unsigned> temp_file_counter{0};

std::string TemporaryName(const std::string& path) {
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temp_file_counter++);
}

// Creates a temporary file beside `path` that did not exist before.
UniqueFd CreateTemporary(const std::string& path, std::string& temp_path) {
  for (int tries = 0;; ++tries) {
    temp_path = TemporaryName(path);
    UniqueFd fd = OpenFile(temp_path, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
    if (fd.valid() || errno != EEXIST || tries + 1 == kTemporaryNameTries) return fd;
  }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temp_path;
  UniqueFd fd = CreateTemporary(path, temp_path);
  if (!fd.valid()) ThrowDosError(errno, path, false);
  NoteTemporaryFile(temp_path.c_str());
  int error = WriteAll(fd.get(),
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (!fd.Close() && error == 0) error = errno;
  if (error == 0 && std::rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp_path.c_str());
  ForgetTemporaryFile();
  if (error != 0) ThrowDosError(error, path, false);
}

}  // namespace platform
