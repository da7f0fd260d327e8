#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The DOS drive: $DROPLINE_DRIVE (else the current directory) is the root of the current drive.
// "\DREX\X" and "C:\DREX\X" are <root>/DREX/X; a relative path is relative to the current
// directory. Both "\" and "/" separate parts.
namespace platform {

std::filesystem::path DriveRoot();

// A DOS name ends at its first NUL: the text before it.
std::string_view DosName(std::string_view text);

// The host path of a DOS path. Every part is looked up case-insensitively in its directory
// (the exact name first); a part that does not exist is kept as given, so a file can be
// created under the name as written. The name is taken up to its first NUL.
std::filesystem::path ResolveDosPath(std::string_view dos_path);
// As above; when the last part is an entry found under its name as given, `last_entry` is set to
// what lstat said of it (else it is left empty), so a caller need not look at the file again.
std::filesystem::path ResolveDosPath(std::string_view dos_path,
                                     std::optional<struct stat>& last_entry);
// The same as text, for a caller that only opens or looks at the file: a path object takes its
// text apart into parts when it is made.
std::string ResolveDosPathText(std::string_view dos_path, std::optional<struct stat>& last_entry);

}  // namespace platform
