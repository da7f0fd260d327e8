/*
 * Maps errno values to DOS messages and throws them as FatalError with the DOS path. ThrowDosError
 * may look at the disk first, because ENOENT alone does not tell a missing file from a missing
 * directory.
 */
#include "platform/dos_errors.h"

#include <cerrno>
#include <system_error>

#include "platform/dos_drive.h"
#include "platform/errors.h"

namespace platform {

std::string DosErrorMessage(int errno_value, bool must_exist) {
  switch (errno_value) {
    case ENOENT:
      return must_exist ? "File not found" : "Path not found";
    case ENOTDIR:
    case ELOOP:
      return "Path not found";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return "Permission denied";
    case EEXIST:
      return "File already exists";
    case ENXIO:  // a FIFO nobody reads, a device that is not there
      return "Device unavailable";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENAMETOOLONG:
      return "Bad file name";
    case EBADF:
      return "Bad file number";
    default:
      return "Device I/O error";
  }
}

void ThrowDosError(int errno_value, std::string_view dos_path, bool must_exist,
                   const std::filesystem::path& host_path) {
  bool file_missing = must_exist;
  if (errno_value == ENOENT && must_exist && !host_path.empty()) {
    std::error_code ec;
    // A bare file name has no parent part, so the working directory is looked at instead.
    const std::filesystem::path dir =
        host_path.has_parent_path() ? host_path.parent_path() : std::filesystem::path(".");
    // With an error_code this does not throw: a directory that cannot be examined counts as
    // missing and gives "Path not found".
    file_missing = std::filesystem::is_directory(dir, ec);
  }
  throw FatalError{DosErrorMessage(errno_value, file_missing), std::string(DosName(dos_path))};
}

}  // namespace platform
