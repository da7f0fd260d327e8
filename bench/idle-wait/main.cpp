// Opens the game's window with a picture and then waits as the game does, until a key comes or
// a stop signal (SIGTERM) ends the run:
//
//   dropline-bench-idle [--tune] [--pause] SETTLE
//
// --tune plays a short tune before the wait (so the audio device opens); --pause waits the way
// the game's one-second pauses do, one PauseSeconds(1) after another, instead of waiting for a
// key. The picture is shown for SETTLE seconds first; then "waiting" goes to stdout (so that an
// outside measurement can leave the start-up out), and at the end "measured SECONDS
// CPU_MICROSECONDS CONTEXT_SWITCHES": the process's own count (all threads, getrusage) from
// "waiting" to the end of the run, its shut-down included.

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
#include "platform/runner/run_program.h"
#include "platform/screen.h"

namespace {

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
  bool pause_wait = false;
  std::vector<double> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tune") == 0) {
      tune = true;
    } else if (std::strcmp(argv[i], "--pause") == 0) {
      pause_wait = true;
    } else {
      numbers.push_back(std::atof(argv[i]));
    }
  }
  if (numbers.size() != 1 || numbers[0] < 0) {
    std::fprintf(stderr, "usage: dropline-bench-idle [--tune] [--pause] SETTLE\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  Usage at_start{};
  Clock::time_point started{};
  ::unsetenv("DROPLINE_KEYS");  // the window backend is what is measured
  const int status = platform::RunProgram([&] {
    DrawPicture();
    if (tune) PlayMusic("T180 O4 L16 C E G > C");
    PauseSeconds(static_cast<float>(numbers[0]));  // shows the picture
    at_start = UsageNow();
    started = Clock::now();
    std::printf("waiting\n");
    std::fflush(stdout);
    if (pause_wait) {
      for (;;) PauseSeconds(1.0f);
    }
    while (PollKey().empty()) {
    }
  });
  const Usage at_end = UsageNow();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("measured %.3f %lld %lld\n", seconds, at_end.cpu_us - at_start.cpu_us,
              at_end.switches - at_start.switches);
  return status;
}
