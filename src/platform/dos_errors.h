#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place where a failed host file operation becomes the DOS message the game reports.
namespace platform {

// The DOS message for errno_value. must_exist: the operation needed an existing file, so a
// missing entry is "File not found" rather than "Path not found".
std::string DosErrorMessage(int errno_value, bool must_exist);

// Throws FatalError{DosErrorMessage(...), dos_path}. When host_path is given and a file that
// must exist is missing, its directory is looked at so that a missing directory still reads
// "Path not found".
[[noreturn]] void ThrowDosError(int errno_value, std::string_view dos_path, bool must_exist,
                                const std::filesystem::path& host_path = {});

}  // namespace platform
