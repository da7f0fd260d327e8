#pragma once

// A private copy of the generated play directory (board pictures, bubbles, faces at its top,
// DREX/CHARS.SET below it) that is also the DOS drive and the working directory while the
// object lives, so a test may remove or replace pictures.
//
//   test_support::PlayDirectory play;
//   test_support::HeadlessSession session("key Esc\n");
//   SetUpScreen();

#include <filesystem>
#include <string>

#include "support/temp_drive.h"

#ifndef DROPLINE_BUILD_DIR
#error "DROPLINE_BUILD_DIR names the build directory"
#endif

namespace test_support {

inline std::filesystem::path GeneratedPlayDirectory() {
  return std::filesystem::path(DROPLINE_BUILD_DIR) / "play";
}

class PlayDirectory {
 public:
  PlayDirectory()
      : drive_env_("DROPLINE_DRIVE", dir_.path().string()),
        copied_(Copy(dir_.path())),
        cwd_(dir_.path()) {}

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

 private:
  static bool Copy(const std::filesystem::path& to) {
    std::filesystem::copy(GeneratedPlayDirectory(), to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    return true;
  }
  TempDir dir_;
  ScopedEnv drive_env_;
  bool copied_;
  ScopedCwd cwd_;
};

}  // namespace test_support
