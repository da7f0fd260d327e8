#pragma once

// The fixture of the two list screens: the board screen on pages 0 and 1 (each screen starts
// and ends by copying page 1 back) and the configuration file the list is loaded from.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/board_screen.h"
#include "platform/errors.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"

class ListScreenTest : public test_support::GameTest {
 protected:
  std::filesystem::path ConfigPath() const { return play_ / "DREX/DREX-CFG.DAT"; }
  std::string ConfigBytes() const { return test_support::ReadWholeFile(ConfigPath()); }

  // Writes the configuration, starts the keys and draws the board; then runs `show`, which must
  // end the screen before the keys run out, and gives its result.
  template <class Show>
  std::string Open(const std::string& config, const std::string& keys, Show show) {
    test_support::WriteWholeFile(ConfigPath(), config);
    session_ = std::make_unique<test_support::HeadlessSession>(keys);
    SetUpScreen();
    board_ = test_support::PageSnapshot();
    try {
      return show();
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the keys ran out before the list ended";
    }
    return "(no result)";
  }

  test_support::PlayDirectory play_;
  std::unique_ptr<test_support::HeadlessSession> session_;
  platform::Page board_{};
};
