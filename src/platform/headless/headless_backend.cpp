#include "platform/headless/headless_backend.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/headless/key_script.h"
#include "platform/interrupts.h"
#include "platform/png/png_file.h"
#include "platform/posix_file.h"

namespace platform {
namespace {

// A clock that moves one timer tick each time it is read, so waits pass at once and runs repeat.
class VirtualClock {
 public:
  explicit VirtualClock(const ClockReading& start)
      : start_day_(std::chrono::year{start.year} / start.month / start.day),
        // The middle of the start's tick, so that rounding a reading down to its tick never
        // lands on the tick before.
        start_seconds_((std::floor(start.seconds_since_midnight * kPitTicksPerSecond) + 0.5) /
                       kPitTicksPerSecond) {}

  ClockReading Read() {
    double seconds = start_seconds_ + static_cast<double>(ticks_read_) / kPitTicksPerSecond;
    ++ticks_read_;
    const double whole_days = std::floor(seconds / kSecondsPerDay);
    seconds -= whole_days * kSecondsPerDay;
    const std::chrono::year_month_day date{start_day_ +
                                           std::chrono::days{static_cast<int>(whole_days)}};
    ClockReading reading;
    reading.year = static_cast<int>(date.year());
    reading.month = static_cast<int>(static_cast<unsigned>(date.month()));
    reading.day = static_cast<int>(static_cast<unsigned>(date.day()));
    reading.seconds_since_midnight = seconds;
    return reading;
  }

  // Moves the clock on by at least `seconds`, in whole ticks.
  void Advance(double seconds) {
    if (seconds > 0)
      ticks_read_ += static_cast<std::int64_t>(std::ceil(seconds * kPitTicksPerSecond));
  }

 private:
  std::chrono::sys_days start_day_;
  double start_seconds_;
  std::int64_t ticks_read_ = 0;
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(KeyScript script, const std::optional<ClockReading>& start_clock)
      : script_(std::move(script)), clock_(start_clock ? *start_clock : LocalClockNow()) {}

  void Present(const Page& page) override {
    if (!presented_) presented_ = std::make_unique<Page>();
    *presented_ = page;
  }

  Input PollInput(KeyWait wait) override {
    return script_.Poll(wait == KeyWait::kUntilKey, [this](const std::string& path) {
      WritePagePng(path, presented_ ? *presented_ : Page{});
    });
  }

  void QueueSound(const std::vector<Note>&, bool) override {}
  ClockReading ReadClock() override { return clock_.Read(); }
  void HoldFrame() override {}
  void Pause(double seconds) override { clock_.Advance(seconds); }
  void SetTitle(const std::string&) override {}
  void Shutdown() override {}

 private:
  KeyScript script_;
  VirtualClock clock_;
  // What the window would show; made at the first present (until then it shows black), so a
  // run that never waits with a picture, as a fuzz input's, allocates no page for it.
  std::unique_ptr<Page> presented_;
};

bool IsDigitAt(std::string_view text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int NumberAt(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::optional<ClockReading> ParseClockSetting(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || !IsDigitAt(text, 0, 4) || !IsDigitAt(text, 5, 2) ||
      !IsDigitAt(text, 8, 2) || !IsDigitAt(text, 11, 2) || !IsDigitAt(text, 14, 2) ||
      !IsDigitAt(text, 17, 2)) {
    return std::nullopt;
  }
  ClockReading reading;
  reading.year = NumberAt(text, 0, 4);
  reading.month = NumberAt(text, 5, 2);
  reading.day = NumberAt(text, 8, 2);
  const int hour = NumberAt(text, 11, 2);
  const int minute = NumberAt(text, 14, 2);
  const int second = NumberAt(text, 17, 2);
  const std::chrono::year_month_day date{std::chrono::year{reading.year},
                                         std::chrono::month{static_cast<unsigned>(reading.month)},
                                         std::chrono::day{static_cast<unsigned>(reading.day)}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  reading.seconds_since_midnight = hour * 3600.0 + minute * 60.0 + second;
  return reading;
}

std::unique_ptr<Backend> MakeHeadlessBackend(const HeadlessOptions& options) {
  return std::make_unique<HeadlessBackend>(KeyScript(options.script_text, options.script_name),
                                           options.start_clock);
}

std::unique_ptr<Backend> MakeHeadlessBackendFromEnvironment() {
  const char* keys = std::getenv("DROPLINE_KEYS");
  const std::string script_name = keys != nullptr ? keys : "";
  if (script_name.empty()) throw FatalError{"DROPLINE_KEYS names no key script file", ""};
  // An ordinary open: a FIFO waits here for the one who will type into it.
  UniqueFd script = OpenFile(script_name, O_RDONLY);
  if (!script.valid() && errno == EINTR) EndRunIfInterrupted();
  if (!script.valid()) ThrowDosError(errno, script_name, true, script_name);
  std::optional<ClockReading> start_clock;
  if (const char* clock = std::getenv("DROPLINE_CLOCK"); clock != nullptr) {
    start_clock = ParseClockSetting(clock);
    if (!start_clock) {
      throw FatalError{"DROPLINE_CLOCK is not a date and time of the form YYYY-MM-DD HH:MM:SS",
                       clock};
    }
  }
  return std::make_unique<HeadlessBackend>(
      KeyScript(ScriptLineReader(std::move(script), script_name)), start_clock);
}

}  // namespace platform
