/*
 * Finds base directories from the environment, falling back on the user database; whether a
 * directory exists is not checked.
 */
#include "platform/user_directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::optional<std::filesystem::path> HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  // The entry lies in storage that a later getpwuid call may overwrite, so the path is copied out
  // at once.
  if (const passwd* entry = ::getpwuid(::getuid());
      entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir == '/') {
    return entry->pw_dir;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> UserBaseDirectory(const char* variable,
                                                       const std::filesystem::path& under_home) {
  // The test for "/" also rejects an empty value.
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return value;
  std::optional<std::filesystem::path> home = HomeDirectory();
  if (!home) return std::nullopt;
  return *home / under_home;
}

}  // namespace platform
