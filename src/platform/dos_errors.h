#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place where a failed host file operation becomes the DOS message the game reports.
namespace platform {

// The message for a name that exists but is not a file that can be read: a directory, a FIFO,
// a device.
inline constexpr const char* kNotAFileMessage = "Path/File access error";

// The DOS message for errno_value. must_exist: the operation needed an existing file, so a
// missing entry is "File not found" rather than "Path not found".
std::string DosErrorMessage(int errno_value, bool must_exist);

// Throws FatalError{DosErrorMessage(...), dos_path cut at its first NUL}. When host_path is given
// and a file that must exist is missing, its directory is looked at so that a missing directory
// still reads "Path not found".
[[noreturn]] void ThrowDosError(int errno_value, std::string_view dos_path, bool must_exist,
                                const std::filesystem::path& host_path = {});

}  // namespace platform
