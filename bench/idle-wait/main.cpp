// Opens the game's window with a picture and then waits as the game does, until a key comes,
// the window closes (SIGTERM closes it too) or SETTLE + SECONDS (+ 5) seconds pass:
//
//   dropline-bench-idle [--tune] [--clock] SETTLE SECONDS
//
// --tune plays a short tune before the wait (so the audio device opens); --clock waits the way
// the game's one-second pauses do, reading the clock in a loop, instead of polling the keyboard.
// Prints "waiting" on stdout when the wait begins (so that an outside measurement can leave the
// start-up out) and at the end "measured SECONDS CPU_MICROSECONDS CONTEXT_SWITCHES": the
// process's own count (all threads, getrusage) over the last SECONDS of the wait.

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace {

constexpr double kLingerSeconds = 5;

void DrawPicture() {
  SetGraphicsMode();
  DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 8; ++row) DrawCircle(80 + column * 50, 60 + row * 35, 12, 8);
  }
  SetTextColour(14);
  MoveCursor(25, 30);
  PrintText("Waiting for a key", false);
}

struct Usage {
  long long cpu_us;
  long long switches;
};

Usage UsageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  constexpr long long kMicrosecondsPerSecond = 1000000;
  return {(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * kMicrosecondsPerSecond +
              usage.ru_utime.tv_usec + usage.ru_stime.tv_usec,
          usage.ru_nvcsw + usage.ru_nivcsw};
}

}  // namespace

int main(int argc, char* argv[]) {
  bool tune = false;
  bool clock_wait = false;
  std::vector<double> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tune") == 0) {
      tune = true;
    } else if (std::strcmp(argv[i], "--clock") == 0) {
      clock_wait = true;
    } else {
      numbers.push_back(std::atof(argv[i]));
    }
  }
  if (numbers.size() != 2 || numbers[0] < 0 || numbers[1] <= 0) {
    std::fprintf(stderr, "usage: dropline-bench-idle [--tune] [--clock] SETTLE SECONDS\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  Usage at_start{};
  Usage at_end{};
  ::unsetenv("DROPLINE_KEYS");  // the window backend is what is measured
  const int status = platform::RunProgram([&] {
    DrawPicture();
    if (tune) PlayMusic("T180 O4 L16 C E G > C");
    PollKey();  // presents the picture
    std::printf("waiting\n");
    std::fflush(stdout);
    const auto measure_from = Clock::now() + seconds(numbers[0]);
    const auto end = measure_from + seconds(numbers[1]);
    // Waits on for a few seconds after the measurement, so that an outside reading of the
    // process can be taken before it ends.
    const auto linger_until = end + seconds(kLingerSeconds);
    bool measuring = false;
    bool measured = false;
    while (Clock::now() < linger_until) {
      if (!measuring && Clock::now() >= measure_from) {
        measuring = true;
        at_start = UsageNow();
      }
      if (!measured && Clock::now() >= end) {
        measured = true;
        at_end = UsageNow();
      }
      if (clock_wait) {
        // One of the game's pauses: watch the clock until a second has passed.
        const float start = SecondsSinceMidnight();
        float now = start;
        while (now >= start && now < start + 1) now = SecondsSinceMidnight();
      } else if (!PollKey().empty()) {
        return;
      }
    }
  });
  if (at_end.cpu_us == 0) at_end = UsageNow();  // ended early: by a key or a closed window
  std::printf("measured %.3f %lld %lld\n", numbers[1], at_end.cpu_us - at_start.cpu_us,
              at_end.switches - at_start.switches);
  return status;
}
