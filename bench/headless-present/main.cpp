// Times the headless backend presenting changed screens: the whole screen is filled (a
// different colour each time) and the keyboard polled, which presents it.
//
//   dropline-bench-present [CHANGES]      (default 1000)
//
// Prints the best of five runs in milliseconds, and how much of it the fills alone take.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace {

constexpr int kRuns = 5;

struct Timing {
  double total_ms;  // fill and present
  double fill_ms;   // the same fills without presenting
};

Timing RunOnce(int changes) {
  platform::HeadlessOptions options;
  // Every other poll delivers a key, so the script outlasts the run.
  for (int i = 0; i < changes; ++i) options.script_text += "key a\n";
  options.start_clock = platform::ClockReading{1994, 6, 1, 43200};
  platform::UseBackend(platform::MakeHeadlessBackend(options));
  SetGraphicsMode();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int i = 0; i < changes; ++i) {
    DrawLine(0, 0, 639, 349, i % 16, LineKind::FilledBox);
    PollKey();
  }
  const auto presented = Clock::now();
  for (int i = 0; i < changes; ++i) DrawLine(0, 0, 639, 349, i % 16, LineKind::FilledBox);
  const auto filled = Clock::now();
  platform::UseBackend(nullptr);
  return {std::chrono::duration<double, std::milli>(presented - start).count(),
          std::chrono::duration<double, std::milli>(filled - presented).count()};
}

}  // namespace

int main(int argc, char* argv[]) {
  const int changes = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (changes <= 0) {
    std::fprintf(stderr, "usage: dropline-bench-present [CHANGES]\n");
    return 2;
  }
  Timing best = RunOnce(changes);
  for (int run = 1; run < kRuns; ++run) {
    const Timing timing = RunOnce(changes);
    best.total_ms = std::min(best.total_ms, timing.total_ms);
    best.fill_ms = std::min(best.fill_ms, timing.fill_ms);
  }
  std::printf(
      "%d screen changes filled and presented headless: %.1f ms (%.1f us each; "
      "the fills alone %.1f ms, so presenting %.1f ms)\n",
      changes, best.total_ms, best.total_ms * 1000 / changes, best.fill_ms,
      std::max(0.0, best.total_ms - best.fill_ms));
  return 0;
}
