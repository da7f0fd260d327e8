// Runs the game as `dropline` does (local play, in the current directory as the drive) on the
// window backend, and ends it as soon as the first picture that is not all black -- the board
// screen with the first question -- has been presented. Prints the milliseconds from LAUNCH_NS
// (CLOCK_REALTIME in nanoseconds, taken by the caller just before it started this process) to that
// moment:
//
//   dropline-bench-startup LAUNCH_NS

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "platform/runner/run_program.h"
#include "platform/sdl/sdl_backend.h"

namespace {

long long RealtimeNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The window backend, stopping the run after its first presentation.
class FirstFrameBackend : public platform::Backend {
 public:
  FirstFrameBackend(std::unique_ptr<platform::Backend> inner, long long launch_ns, double main_ms,
                    double window_ms)
      : inner_(std::move(inner)), launch_ns_(launch_ns), main_ms_(main_ms), window_ms_(window_ms) {}

  void Present(const platform::Page& page) override {
    inner_->Present(page);
    // Start-up reads the clock before the board is drawn; that shows a black screen.
    if (std::all_of(page.begin(), page.end(), [](std::uint8_t colour) { return colour == 0; })) {
      return;
    }
    const double elapsed_ms = static_cast<double>(RealtimeNanoseconds() - launch_ns_) / 1e6;
    // The first figure is the measurement; the others show where the time went.
    std::printf("%.2f %.2f %.2f\n", elapsed_ms, main_ms_, window_ms_);
    throw ProgramExit{0};
  }
  Input PollInput(platform::KeyWait wait) override { return inner_->PollInput(wait); }
  void QueueSound(const std::vector<platform::Note>& notes, bool background) override {
    inner_->QueueSound(notes, background);
  }
  platform::ClockReading ReadClock() override { return inner_->ReadClock(); }
  void HoldFrame() override { inner_->HoldFrame(); }
  void Pause(double seconds) override { inner_->Pause(seconds); }
  void SetTitle(const std::string& title) override { inner_->SetTitle(title); }
  void Shutdown() override { inner_->Shutdown(); }

 private:
  std::unique_ptr<platform::Backend> inner_;
  long long launch_ns_;
  double main_ms_;    // process start to main()
  double window_ms_;  // process start to the window opened
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dropline-bench-startup LAUNCH_NS\n");
    return 2;
  }
  const long long launch_ns = std::atoll(argv[1]);
  auto since_launch_ms = [&] {
    return static_cast<double>(RealtimeNanoseconds() - launch_ns) / 1e6;
  };
  const double main_ms = since_launch_ms();
  ::unsetenv("DROPLINE_KEYS");  // the window backend is what is measured
  try {
    std::unique_ptr<platform::Backend> window = platform::MakeSdlBackend();
    const double window_ms = since_launch_ms();
    platform::UseBackend(
        std::make_unique<FirstFrameBackend>(std::move(window), launch_ns, main_ms, window_ms));
  } catch (const FatalError& error) {
    std::fprintf(stderr, "dropline-bench-startup: %s\n", error.message.c_str());
    return 1;
  }
  return platform::RunProgram([] { StartUp(""); });
}
