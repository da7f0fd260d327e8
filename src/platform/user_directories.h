#pragma once

// The user's base directories, by the XDG base directory rules.

#include <filesystem>
#include <optional>

namespace platform {

// $HOME when it is an absolute path, else the home directory of the user database; nullopt
// when neither says.
std::optional<std::filesystem::path> HomeDirectory();

// The directory named by the environment variable `variable` (XDG_DATA_HOME, XDG_CACHE_HOME)
// when it holds an absolute path, else `under_home` in the home directory: a relative value is
// ignored, as the rules say. nullopt when there is no home directory to fall back on.
std::optional<std::filesystem::path> UserBaseDirectory(const char* variable,
                                                       const std::filesystem::path& under_home);

}  // namespace platform
