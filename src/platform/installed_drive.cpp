#include "platform/installed_drive.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dos_drive.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/user_directories.h"

#ifndef DROPLINE_DATA_FROM_BIN
#define DROPLINE_DATA_FROM_BIN "../share/dropline"
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDriveName = "dropline";
constexpr const char* kFirstPicture = "BOARD.001";

[[noreturn]] void ThrowFileError(const std::error_code& error, const fs::path& path) {
  ThrowDosError(error.value(), path.string(), false);
}

// Links `from` to `to` unless the drive holds something of that name already.
void LinkUnlessPresent(const fs::path& to, const fs::path& from) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(from, error))) return;
  fs::create_symlink(to, from, error);
  if (error) ThrowFileError(error, from);
}

void LinkShippedFiles(const fs::path& shipped, const fs::path& drive) {
  std::error_code error;
  for (fs::directory_iterator it(shipped, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) LinkUnlessPresent(it->path(), drive / it->path().filename());
  }
  if (error) ThrowFileError(error, shipped);
}

// The pictures, faces and glyph set shipped with an installed game: the data directory beside
// the executable's bin directory (<prefix>/share/dropline). Nothing when the executable is not
// an installed one (a build folder's game has its pictures in the play directory).
std::optional<fs::path> ShippedDataDirectory() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path data = (executable.parent_path() / DROPLINE_DATA_FROM_BIN).lexically_normal();
  if (!fs::is_regular_file(data / kFirstPicture, error)) return std::nullopt;
  return data;
}

// The user's own drive: $XDG_DATA_HOME/dropline, or ~/.local/share/dropline.
fs::path UserDrive() {
  const std::optional<fs::path> base =
      UserBaseDirectory("XDG_DATA_HOME", fs::path(".local") / "share");
  if (!base) throw FatalError{"Path not found", "$HOME"};
  return *base / kDriveName;
}

}  // namespace

void ChooseDrive() {
  if (const char* drive = std::getenv("DROPLINE_DRIVE"); drive != nullptr && *drive != '\0') {
    return;
  }
  std::error_code error;
  if (fs::is_regular_file(ResolveDosPath(kFirstPicture), error)) return;
  const std::optional<fs::path> shipped = ShippedDataDirectory();
  if (!shipped) return;

  const fs::path drive = UserDrive();
  fs::create_directories(drive / "DREX", error);
  if (error) ThrowFileError(error, drive / "DREX");
  LinkShippedFiles(*shipped, drive);
  if (fs::is_directory(*shipped / "DREX", error))
    LinkShippedFiles(*shipped / "DREX", drive / "DREX");
  // With DROPLINE_DRIVE unset the current directory is the drive, and relative names (the
  // pictures) are found there too.
  fs::current_path(drive, error);
  if (error) ThrowFileError(error, drive);
}

}  // namespace platform
