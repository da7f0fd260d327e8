// A run asked to stop by SIGTERM, SIGINT or SIGHUP, through the real binary: it ends the normal
// way at its next wait, with the screenshot saved whole, no temporary file left beside it, and
// status 128 + the signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

struct SignalCase {
  int signal_number;
  const char* name;  // as strsignal names it
};

// The process's state letter from /proc (R running, S sleeping, ...).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(") ");
  return close == std::string::npos ? '?' : text[close + 2];
}

// True once the process has slept for a fifth of a second without a break: the game has drawn
// its picture and waits for the next line of its key script.
bool WaitUntilAsleep(pid_t pid) {
  const auto deadline = Clock::now() + kPatience;
  int asleep = 0;
  while (Clock::now() < deadline) {
    asleep = ProcessState(pid) == 'S' ? asleep + 1 : 0;
    if (asleep == 20) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class StoppedBySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(StoppedBySignal, EndsAtTheNextWaitWithTheScreenshotSaved) {
  const SignalCase& c = GetParam();
  test_support::PlayDirectory play;
  test_support::TempDir dir;
  const fs::path fifo = dir.path() / "keys.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path shot = dir.path() / "end.png";
  const fs::path errors = dir.path() / "stderr.txt";

  const std::string binary = test_support::GameBinary().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(play.path().c_str()) != 0) ::_exit(126);
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
    ::setenv("DROPLINE_DRIVE", play.path().c_str(), 1);
    ::setenv("DROPLINE_KEYS", fifo.c_str(), 1);
    ::setenv("DROPLINE_SCREENSHOT", shot.c_str(), 1);
    // The game keeps a signal ignored that it was started with ignored (as a background job
    // of a shell may be); this run is to receive them.
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // Two players; then the game asks for the first name and waits for the next line.
  const int keys = test_support::OpenWhenRead(fifo);
  ASSERT_GE(keys, 0) << "the game never opened its key script";
  const std::string lines = "key Enter\n";
  ASSERT_EQ(::write(keys, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(WaitUntilAsleep(pid));

  ASSERT_EQ(::kill(pid, c.signal_number), 0);
  bool timed_out = false;
  const int status = test_support::WaitForExit(pid, 20, timed_out);
  ::close(keys);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(status, 128 + c.signal_number);
  EXPECT_EQ(test_support::ReadWholeFile(errors), std::string("dropline: stopped by signal ") +
                                                     std::to_string(c.signal_number) + " (" +
                                                     c.name + ")\n");
  // The picture the game showed while it waited, and nothing half-written beside it.
  const platform::Page page = test_support::ReadShot(shot.string());
  EXPECT_EQ(test_support::TextAt(page, 23, 3, 17), "Player 1's Name");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Interrupts, StoppedBySignal,
                         testing::Values(SignalCase{SIGTERM, "Terminated"},
                                         SignalCase{SIGINT, "Interrupt"},
                                         SignalCase{SIGHUP, "Hangup"}),
                         [](const testing::TestParamInfo<SignalCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
