#include "platform/installed_drive.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dos_drive.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/posix_file.h"
#include "platform/user_directories.h"

#ifndef DROPLINE_DATA_FROM_BIN
#define DROPLINE_DATA_FROM_BIN "../share/dropline/data"
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDriveName = "dropline";
constexpr const char* kFirstPicture = "BOARD.001";
constexpr const char* kDrexDirectory = "DREX";

[[noreturn]] void ThrowFileError(const std::error_code& error, const fs::path& path) {
  ThrowDosError(error.value(), path.string(), false);
}

// The shipped files and where an earlier version kept them. Earlier versions installed them in
// <prefix>/share/dropline itself, the directory above the data directory, and linked the drive
// to them there; for a ~/.local install that directory was the player's drive.
struct ShippedPlaces {
  fs::path data;     // <prefix>/share/dropline/data
  fs::path earlier;  // <prefix>/share/dropline
  // The drive is `earlier`: an earlier version copied the shipped files into it.
  bool installed_into_drive = false;
};

bool LeadsNowhere(const fs::path& link) {
  std::error_code error;
  return fs::status(link, error).type() == fs::file_type::not_found;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(a, error);
  if (error || fs::file_size(b, error) != size || error) return false;
  try {
    return ReadRegularFile(a.string(), a, size + 1) == ReadRegularFile(b.string(), b, size + 1);
  } catch (const FatalError&) {
    return false;
  }
}

// Puts a link to `to` in the place of `from`, in one step: a new link renamed over the old name.
void ReplaceWithLink(const fs::path& to, const fs::path& from) {
  const fs::path fresh = from.parent_path() / ("." + from.filename().string() + ".link");
  std::error_code error;
  fs::remove(fresh, error);
  fs::create_symlink(to, fresh, error);
  if (!error) fs::rename(fresh, from, error);
  if (error) ThrowFileError(error, from);
}

// Makes the drive's `from` a link to the shipped file `to`, unless the drive holds something of
// its own there. A link that leads nowhere, or into the place where an earlier version kept the
// file (`earlier`), is made again; so is a copy an earlier version installed into the drive, when
// it still holds the shipped bytes. A link elsewhere and a file with other bytes are the
// player's and stay.
void LinkShippedFile(const fs::path& to, const fs::path& earlier, const fs::path& from,
                     bool installed_into_drive) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (!fs::exists(status)) {
    fs::create_symlink(to, from, error);
    if (error) ThrowFileError(error, from);
  } else if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(from, error);
    if (!error && target != to &&
        (target.lexically_normal() == earlier.lexically_normal() || LeadsNowhere(from))) {
      ReplaceWithLink(to, from);
    }
  } else if (installed_into_drive && fs::is_regular_file(status) && SameBytes(from, to)) {
    ReplaceWithLink(to, from);
  }
}

void LinkShippedFiles(const ShippedPlaces& shipped, const fs::path& below, const fs::path& drive) {
  const fs::path data = shipped.data / below;
  std::error_code error;
  for (fs::directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const fs::path name = it->path().filename();
    LinkShippedFile(it->path(), shipped.earlier / below / name, drive / below / name,
                    shipped.installed_into_drive);
  }
  if (error) ThrowFileError(error, data);
}

// The pictures, faces and glyph set shipped with an installed game: the data directory beside
// the executable's bin directory (<prefix>/share/dropline/data). Nothing when the executable is
// not an installed one (a build folder's game has its pictures in the play directory).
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
  const std::optional<fs::path> data = ShippedDataDirectory();
  if (!data) return;

  const fs::path drive = UserDrive();
  fs::create_directories(drive / kDrexDirectory, error);
  if (error) ThrowFileError(error, drive / kDrexDirectory);
  ShippedPlaces shipped{*data, data->parent_path()};
  shipped.installed_into_drive = fs::equivalent(drive, shipped.earlier, error);
  LinkShippedFiles(shipped, "", drive);
  if (fs::is_directory(*data / kDrexDirectory, error)) {
    LinkShippedFiles(shipped, kDrexDirectory, drive);
  }
  // With DROPLINE_DRIVE unset the current directory is the drive, and relative names (the
  // pictures) are found there too.
  fs::current_path(drive, error);
  if (error) ThrowFileError(error, drive);
}

}  // namespace platform
