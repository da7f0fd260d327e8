#include "platform/sdl/compose_cache.h"

#include <cstdlib>
#include <system_error>

#include "platform/user_directories.h"

namespace platform {
namespace fs = std::filesystem;

std::optional<fs::path> OfferComposeCache() {
  // Only a run that may open an X window parses the table.
  if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0') {
    return std::nullopt;
  }
  if (std::getenv("XCOMPOSECACHE") != nullptr) {  // the user said where, or that there is none
    return std::nullopt;
  }
  std::error_code error;
  if (const std::optional<fs::path> home = HomeDirectory();
      home && fs::is_directory(*home / ".compose-cache", error)) {
    return std::nullopt;
  }
  const std::optional<fs::path> cache_home = UserBaseDirectory("XDG_CACHE_HOME", ".cache");
  if (!cache_home) return std::nullopt;
  const fs::path directory = *cache_home / "dropline" / "compose";
  fs::create_directories(directory, error);
  if (error || !fs::is_directory(directory, error)) return std::nullopt;
  // libX11 writes its cache only into a directory nobody else may write to.
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) return std::nullopt;
  if (::setenv("XCOMPOSECACHE", directory.c_str(), 0) != 0) return std::nullopt;
  return directory;
}

}  // namespace platform
