#pragma once

// What the fuzz targets share: failing with a message, and the drive every run of a target uses.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef DROPLINE_PLAY_DIR
#error "DROPLINE_PLAY_DIR names the generated play directory"
#endif

namespace fuzz_drive {

// The target's name, for its messages; each target defines it.
extern const char* const kTargetName;

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kTargetName, what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline std::filesystem::path& DriveDirectory() {
  static std::filesystem::path dir;
  return dir;
}

inline void RemoveDrive() {
  std::error_code ec;
  if (!DriveDirectory().empty()) std::filesystem::remove_all(DriveDirectory(), ec);
}

// A private copy of the play directory (pictures, faces, glyph set), made the DROPLINE_DRIVE
// of the runs: in /dev/shm where there is one (the game flushes what it writes, which in memory
// costs nothing), else beside the play directory. It goes at exit; after a crash it stays.
inline const std::filesystem::path& MakeDrive() {
  const std::filesystem::path play(DROPLINE_PLAY_DIR);
  if (!std::filesystem::is_regular_file(play / "DREX" / "CHARS.SET")) {
    Fail("no play directory at " + play.string() + " (build the play_directory target)");
  }
  std::error_code error;
  const std::filesystem::path memory("/dev/shm");
  const std::filesystem::path parent =
      std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
          ? memory
          : play.parent_path();
  std::string pattern = (parent / (std::string(kTargetName) + "-drive-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory for the drive");
  DriveDirectory() = pattern;
  std::atexit(RemoveDrive);
  std::filesystem::copy(play, DriveDirectory(), std::filesystem::copy_options::recursive);
  ::setenv("DROPLINE_DRIVE", DriveDirectory().c_str(), 1);
  return DriveDirectory();
}

}  // namespace fuzz_drive
