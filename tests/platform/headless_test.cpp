#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/runner/run_program.h"
#include "platform/screen.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::kPitTicksPerSecond;

// What a backend was asked to do, kept outside it so that it can be read after the runner has
// let the backend go.
struct BackendLog {
  int presents = 0;
  int polls = 0;
  std::vector<platform::KeyWait> waits;  // of each poll, in turn
  int presents_before_waiting = -1;      // at the first poll that waits
  int holds = 0;
  std::vector<double> pauses;
  int shutdowns = 0;
  platform::Page last_presented{};
  std::vector<double> clock_readings;  // handed out in turn, seconds since midnight
};

class CountingBackend final : public platform::Backend {
 public:
  explicit CountingBackend(BackendLog& log) : log_(log) {}
  void Present(const platform::Page& page) override {
    ++log_.presents;
    log_.last_presented = page;
  }
  Input PollInput(platform::KeyWait wait) override {
    ++log_.polls;
    log_.waits.push_back(wait);
    if (wait == platform::KeyWait::kUntilKey && log_.presents_before_waiting < 0) {
      log_.presents_before_waiting = log_.presents;
    }
    return {};
  }
  void QueueSound(const std::vector<platform::Note>&, bool) override {}
  platform::ClockReading ReadClock() override {
    platform::ClockReading reading{2026, 3, 4, 0};
    if (!log_.clock_readings.empty()) {
      reading.seconds_since_midnight = log_.clock_readings.front();
      log_.clock_readings.erase(log_.clock_readings.begin());
    }
    return reading;
  }
  void HoldFrame() override { ++log_.holds; }
  void Pause(double seconds) override { log_.pauses.push_back(seconds); }
  void SetTitle(const std::string&) override {}
  void Shutdown() override { ++log_.shutdowns; }

 private:
  BackendLog& log_;
};

using PresentationTest = test_support::GameTest;
using ClockTest = test_support::GameTest;
using HeadlessClockTest = test_support::GameTest;
using HeadlessKeysTest = test_support::GameTest;
using RunProgramTest = test_support::GameTest;

float Ticks(double ticks) {
  return static_cast<float>(ticks / kPitTicksPerSecond);
}

TEST_F(PresentationTest, OnlyAWaitForAKeyOrForTimePresentsAndOnlyAChangedPicture) {
  using platform::KeyWait;
  BackendLog log;
  platform::UseBackend(std::make_unique<CountingBackend>(log));
  SetGraphicsMode();
  // The first poll that finds no key returns at once: it may be emptying the keyboard.
  PollKey();
  // Asked again with nothing drawn: a wait. An all-black page is what the backend shows already.
  PollKey();
  PollKey();
  EXPECT_EQ(log.presents, 0);
  EXPECT_EQ(log.waits,
            (std::vector<KeyWait>{KeyWait::kNone, KeyWait::kUntilKey, KeyWait::kUntilKey}));

  DrawLine(1, 1, 1, 1, 9);
  PollKey();  // a keyboard flush after drawing neither presents nor waits
  EXPECT_EQ(log.presents, 0);
  EXPECT_EQ(log.waits.back(), KeyWait::kNone);
  PollKey();
  EXPECT_EQ(log.presents, 1);
  EXPECT_EQ(log.waits.back(), KeyWait::kUntilKey);
  EXPECT_EQ(test_support::PixelOf(log.last_presented, 1, 1), 9);

  // Reading the clock presents nothing; an animation step and a timed pause show the picture.
  DrawLine(5, 6, 5, 6, 13);
  SecondsSinceMidnight();
  EXPECT_EQ(log.presents, 1);
  HoldFrame();
  EXPECT_EQ(log.presents, 2);
  EXPECT_EQ(test_support::PixelOf(log.last_presented, 5, 6), 13);
  HoldFrame();
  EXPECT_EQ(log.presents, 2);
  DrawLine(7, 6, 7, 6, 12);
  PauseSeconds(1.0f);
  EXPECT_EQ(log.presents, 3);
  EXPECT_EQ(log.pauses, (std::vector<double>{1.0}));
  EXPECT_EQ(log.holds, 2);

  platform::ResetPresentation();
  PollKey();
  PollKey();
  EXPECT_EQ(log.presents, 4);

  BackendLog fresh;
  platform::UseBackend(std::make_unique<CountingBackend>(fresh));
  PollKey();
  PollKey();
  EXPECT_EQ(fresh.presents, 1);  // a new backend shows nothing of ours until told
  EXPECT_TRUE(test_support::PagesEqual(test_support::LivePage(), fresh.last_presented));
  platform::UseBackend(nullptr);
}

TEST_F(ClockTest, ReadingsAreRoundedDownToTimerTicks) {
  BackendLog log;
  log.clock_readings = {0.0, 0.0549, 0.0550, 100.0, 86399.95, 86399.999};
  platform::UseBackend(std::make_unique<CountingBackend>(log));
  EXPECT_EQ(SecondsSinceMidnight(), 0.0f);
  EXPECT_EQ(SecondsSinceMidnight(), 0.0f);            // just short of the first tick
  EXPECT_EQ(SecondsSinceMidnight(), Ticks(1));        // 0.0549 s
  EXPECT_EQ(SecondsSinceMidnight(), Ticks(1820));     // 99.9643 s
  EXPECT_EQ(SecondsSinceMidnight(), Ticks(1573041));  // 86399.908 s
  EXPECT_EQ(SecondsSinceMidnight(), Ticks(1573042));  // 86399.963 s, the day's last tick
  EXPECT_LT(Ticks(1573042), 86400.0f);
  EXPECT_EQ(DateText(), "03-04-2026");
  platform::UseBackend(nullptr);
}

TEST_F(HeadlessClockTest, TicksOnePerReadingAndRunsPastMidnightIntoTheNextDay) {
  platform::HeadlessOptions options;
  options.start_clock = platform::ParseClockSetting("2026-12-31 23:59:59");
  ASSERT_TRUE(options.start_clock);
  platform::UseBackend(platform::MakeHeadlessBackend(options));

  EXPECT_EQ(DateText(), "12-31-2026");  // this reading is the start's tick
  const double first_tick = std::floor(86399 * kPitTicksPerSecond) + 1;
  const double last_tick = std::floor(platform::kSecondsPerDay * kPitTicksPerSecond);
  for (double tick = first_tick; tick <= last_tick; ++tick) {
    ASSERT_EQ(SecondsSinceMidnight(), Ticks(tick)) << "tick " << tick;
  }
  EXPECT_EQ(SecondsSinceMidnight(), 0.0f);
  EXPECT_EQ(SecondsSinceMidnight(), Ticks(1));
  EXPECT_EQ(DateText(), "01-01-2027");
  platform::UseBackend(nullptr);
}

TEST(HeadlessClock, ClockSettingMustBeARealDateAndTime) {
  const std::optional<platform::ClockReading> leap =
      platform::ParseClockSetting("2024-02-29 23:59:58");
  ASSERT_TRUE(leap);
  EXPECT_EQ(leap->year, 2024);
  EXPECT_EQ(leap->month, 2);
  EXPECT_EQ(leap->day, 29);
  EXPECT_EQ(leap->seconds_since_midnight, 86398.0);
  for (const char* bad :
       {"2026-02-29 10:00:00", "2026-13-01 10:00:00", "2026-12-31 24:00:00", "2026-12-31 23:60:00",
        "2026-12-31 23:59:60", "2026-12-31T23:59:59", "2026-12-31 23:59", "2026-1-31 23:59:59",
        " 2026-12-31 23:59:5", "2026-12-31 23:59:59 ", ""}) {
    EXPECT_FALSE(platform::ParseClockSetting(bad)) << bad;
  }
}

TEST_F(HeadlessKeysTest, ShotHoldsThePictureShownWhileTheProgramWaitsForTheKey) {
  const std::string shot = test_support::ShotPath("waiting");
  test_support::HeadlessSession session("shot " + shot + "\nkey a\n");
  DrawLine(0, 0, 639, 349, 4, LineKind::FilledBox);
  EXPECT_EQ(PollKey(), "");        // a keyboard flush gets no scripted key
  EXPECT_FALSE(fs::exists(shot));  // no key delivered yet, so no shot yet
  DrawLine(10, 10, 20, 20, 14, LineKind::FilledBox);
  const platform::Page waiting = test_support::PageSnapshot();
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "a");
  DrawLine(30, 30, 40, 40, 2, LineKind::FilledBox);  // after the key: not in the shot
  EXPECT_TRUE(test_support::PagesEqual(waiting, test_support::ReadShot(shot)));
  platform::UseBackend(nullptr);
}

// PollInput hands over clicks as they come; PollKey drops them, finding the key typed behind a
// click at the same call, so a click made at a question is gone before the next poll.
TEST_F(HeadlessKeysTest, PollKeyDropsAClickThatPollInputHandsOver) {
  test_support::HeadlessSession session("click 5 6\nahead x\nclick 7 8\nkey y\nclick 9 9\n");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "x");
  EXPECT_TRUE(PollInput().empty());
  const Input click = PollInput();
  EXPECT_EQ(click.key, "");
  EXPECT_EQ(click.click, (Click{7, 8}));
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "y");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");  // the click, dropped; nothing is typed behind it
  testing::internal::CaptureStderr();
  EXPECT_THROW(PollInput(), ProgramExit);  // and it is not there for the next PollInput
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
  platform::UseBackend(nullptr);
}

// Every way a run ends, with the screenshot that DROPLINE_SCREENSHOT asks for.
TEST_F(RunProgramTest, ReportsHowTheRunEndedAndAlwaysSavesTheScreenshot) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int status;
    std::string stderr_text;
  };
  const std::vector<Case> cases = {
      {"returns", [] {}, 0, ""},
      {"exits", [] { throw ProgramExit{5}; }, 5, ""},
      {"fails on a file",
       [] {
         throw FatalError{"Disk full", "X"};
       },
       1, "dropline: Disk full: X\n"},
      {"fails without a file",
       [] {
         throw FatalError{"Bad file mode", ""};
       },
       1, "dropline: Bad file mode\n"},
      {"runs out of keys",
       [] {
         while (PollKey() != "q") {
         }
         while (PollKey().empty()) {
         }
       },
       3, "dropline: key script exhausted\n"},
  };
  test_support::TempDir dir;
  const fs::path shot = dir.path() / "end.png";
  test_support::ScopedEnv screenshot("DROPLINE_SCREENSHOT", shot.string());
  int colour = 1;
  for (const Case& c : cases) {
    platform::HeadlessOptions options;
    options.script_text = "key q\n";
    platform::UseBackend(platform::MakeHeadlessBackend(options));
    SetGraphicsMode();
    DrawLine(100, 100, 200, 150, colour++, LineKind::FilledBox);
    const platform::Page expected = test_support::PageSnapshot();
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunProgram(c.body), c.status) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text) << c.name;
    EXPECT_TRUE(test_support::PagesEqual(expected, test_support::ReadShot(shot.string())))
        << c.name;
  }
}

// Messages reach a terminal: a path ends at its NUL as DOS names do, other bytes outside
// printable ASCII are shown as \xNN, and a long text keeps its head and its tail.
TEST_F(RunProgramTest, FaultMessagesShowOnlyPrintableTextOfBoundedLength) {
  const std::string long_path = "C:\\" + std::string(150, 'D') + "\\BOARD.001";
  const std::string long_line =
      "Bad key script line 1: unknown key name \"" + std::string(300, 'z') + "\"";
  struct Case {
    FatalError error;
    std::string stderr_text;
  };
  const std::vector<Case> cases = {
      {{"Path/File access error", std::string("FACES\\AB\0\0\0.FCE", 15)},
       "dropline: Path/File access error: FACES\\AB\n"},
      {{"File not found",
        "\x01\xE4\x7F"
        "BOARD.001"},
       "dropline: File not found: \\x01\\xE4\\x7FBOARD.001\n"},
      {{"Disk full", long_path},
       "dropline: Disk full: C:\\" + std::string(53, 'D') + "..." + std::string(51, 'D') +
           "\\BOARD.001\n"},
      {{long_line, "keys.txt"},
       "dropline: Bad key script line 1: unknown key name \"" + std::string(15, 'z') + "..." +
           std::string(60, 'z') + "\": keys.txt\n"},
  };
  for (const Case& c : cases) {
    platform::HeadlessOptions options;
    platform::UseBackend(platform::MakeHeadlessBackend(options));
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunProgram([&] { throw c.error; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
  }
}

TEST_F(RunProgramTest, ShutsTheBackendDownAndLetsItGo) {
  BackendLog log;
  platform::UseBackend(std::make_unique<CountingBackend>(log));
  EXPECT_EQ(platform::RunProgram([] { PollKey(); }), 0);
  EXPECT_EQ(log.polls, 1);
  EXPECT_EQ(log.shutdowns, 1);

  // The next run builds its backend from the environment again: here a key script.
  test_support::TempDir dir;
  const fs::path keys = dir.path() / "keys.txt";
  test_support::WriteWholeFile(keys, "key q\n");
  test_support::ScopedEnv keys_env("DROPLINE_KEYS", keys.string());
  test_support::ScopedEnv clock_env("DROPLINE_CLOCK", "1999-12-31 12:00:00");
  std::string key;
  std::string date;
  EXPECT_EQ(platform::RunProgram([&] {
              while ((key = PollKey()).empty()) {
              }
              date = DateText();
            }),
            0);
  EXPECT_EQ(key, "q");
  EXPECT_EQ(date, "12-31-1999");
  EXPECT_EQ(log.shutdowns, 1);
}

TEST_F(RunProgramTest, FaultsInTheAutomationSettingsEndTheRunWithTheirMessage) {
  test_support::TempDir dir;
  const fs::path keys = dir.path() / "keys.txt";
  test_support::WriteWholeFile(keys, "key a\n# fine\nkey Return\n");
  const fs::path missing = dir.path() / "none.txt";
  const fs::path unwritable = dir.path() / "no-dir" / "end.png";
  struct Case {
    std::optional<std::string> keys;
    std::optional<std::string> clock;
    std::optional<std::string> screenshot;
    std::string stderr_text;
  };
  const std::vector<Case> cases = {
      {keys.string(), std::nullopt, std::nullopt,
       "dropline: Bad key script line 3: unknown key name \"Return\": " + keys.string() + "\n"},
      {missing.string(), std::nullopt, std::nullopt,
       "dropline: File not found: " + missing.string() + "\n"},
      {"", std::nullopt, std::nullopt, "dropline: DROPLINE_KEYS names no key script file\n"},
      {keys.string(), std::nullopt, unwritable.string(),
       "dropline: Bad key script line 3: unknown key name \"Return\": " + keys.string() +
           "\ndropline: Path not found: " + unwritable.string() + "\n"},
  };
  // A script that cannot be opened ends the run before it starts; a bad line ends it when the
  // run reaches that line, after the keys before it.
  for (const Case& c : cases) {
    test_support::ScopedEnv keys_env("DROPLINE_KEYS", c.keys);
    test_support::ScopedEnv clock_env("DROPLINE_CLOCK", c.clock);
    test_support::ScopedEnv shot_env("DROPLINE_SCREENSHOT", c.screenshot);
    platform::UseBackend(nullptr);
    std::string keys_read;
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunProgram([&] {
                for (;;) keys_read += PollKey();
              }),
              1)
        << c.stderr_text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
    EXPECT_EQ(keys_read, c.keys == keys.string() ? "a" : "");
  }

  test_support::WriteWholeFile(keys, "key a\n");
  test_support::ScopedEnv keys_env("DROPLINE_KEYS", keys.string());
  test_support::ScopedEnv clock_env("DROPLINE_CLOCK", "2026-02-30 10:00:00");
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::RunProgram([] {}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "dropline: DROPLINE_CLOCK is not a date and time of the form YYYY-MM-DD HH:MM:SS: "
            "2026-02-30 10:00:00\n");

  // A good run whose screenshot cannot be written fails too.
  test_support::ScopedEnv clock_ok("DROPLINE_CLOCK", std::nullopt);
  test_support::ScopedEnv shot_env("DROPLINE_SCREENSHOT", unwritable.string());
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::RunProgram([] {}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "dropline: Path not found: " + unwritable.string() + "\n");
}

}  // namespace
