// Key scripts that never end or hold a huge line, through the real binary: the run ends at the
// line that is too long, and the game's memory stays small while it gets there.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

// Far more than the game needs, far less than a script read whole would take.
constexpr std::size_t kAddressSpaceLimit = std::size_t{512} << 20;
constexpr int kWatchdogSeconds = 30;
constexpr std::size_t kHugeLineBytes = std::size_t{10} << 20;

TEST(KeyScriptFaults, AnEndlessScriptOrAHugeLineEndsTheRunAtThatLine) {
  test_support::PlayDirectory play;
  test_support::TempDir dir;
  const std::string huge = (dir.path() / "huge.txt").string();
  test_support::WriteWholeFile(huge, "key Enter\ntype " + std::string(kHugeLineBytes, 'A') + "\n");
  struct Case {
    std::string keys;
    std::string stderr_text;
  };
  const std::vector<Case> cases = {
      {"/dev/zero", "dropline: Bad key script line 1: longer than 4096 characters: /dev/zero\n"},
      {huge, "dropline: Bad key script line 2: longer than 4096 characters: " + huge + "\n"},
  };
  for (const Case& c : cases) {
    const test_support::GameRun run = test_support::RunGame(
        play.path(), "", {{"DROPLINE_KEYS", c.keys}}, {}, {kAddressSpaceLimit, kWatchdogSeconds});
    EXPECT_FALSE(run.timed_out) << c.keys;
    EXPECT_EQ(run.status, 1) << c.keys;
    EXPECT_EQ(run.stderr_text, c.stderr_text);
  }
}

}  // namespace
