// Opens the game's window with an icon, draws into it, polls the keyboard and the clock for half a
// second so that the picture is presented, plays a short tune and ends with status 0. Run it with
// SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy where there is no display.

#include <stdlib.h>

#include <chrono>
#include <cstdint>

#include "platform/clock.h"
#include "platform/ega_screen.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/runner/run_program.h"
#include "platform/screen.h"
#include "platform/window_icon.h"

namespace {

constexpr auto kPollTime = std::chrono::milliseconds(500);
constexpr int kColours = 16;
constexpr int kStripeWidth = platform::kScreenWidth / kColours;
constexpr int kIconSize = 16;

// Diagonal stripes of every palette number, so the icon has opaque pixels of each colour and
// transparent ones (the stripe of kIconTransparent).
platform::Picture StripedIcon() {
  platform::Picture icon{kIconSize, kIconSize, {}};
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      icon.pixels.push_back(static_cast<std::uint8_t>((x + y) % kColours));
    }
  }
  return icon;
}

void DrawTestPicture() {
  SetGraphicsMode();
  for (int colour = 0; colour < kColours; ++colour) {
    DrawLine(colour * kStripeWidth, 200, (colour + 1) * kStripeWidth - 1, 349, colour,
             LineKind::FilledBox);
  }
  DrawLine(0, 0, 639, 199, 15, LineKind::Box);
  DrawCircle(320, 100, 40, 14);
  SetTextColour(11);
  MoveCursor(3, 30);
  PrintText("Dropline SDL smoke test", false);
}

void Run() {
  DrawTestPicture();
  const auto end = std::chrono::steady_clock::now() + kPollTime;
  int x = 0;
  while (std::chrono::steady_clock::now() < end) {
    // A changing picture, so presents come faster than the display's frames.
    DrawLine(x % 640, 180, x % 640, 195, 1 + x % 15);
    ++x;
    PollKey();
    SecondsSinceMidnight();
  }
  HoldFrame();
  PlayMusic("T200 O4 L32 C E G > C");
  PlayMusic("MB L64 C");
}

}  // namespace

int main() {
  ::unsetenv("DROPLINE_KEYS");  // the window backend, whatever the environment says
  platform::SetWindowIcon(StripedIcon());
  return platform::RunProgram(Run);
}
