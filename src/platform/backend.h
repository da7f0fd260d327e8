#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/keyboard.h"
#include "platform/music_parser.h"

// What the game needs of the machine beyond the screen model: the narrow interface that the
// SDL and headless backends implement. The core (keyboard, clock, music) calls it; game code
// never does.
namespace platform {

// Local date and time of day.
struct ClockReading {
  int year = 1980;
  int month = 1;
  int day = 1;
  double seconds_since_midnight = 0;
};

// The PC's timer ticks: the 8253 PIT at 1193182 Hz divided by 65536, about 18.2 per second.
inline constexpr double kPitHz = 1193182.0;
inline constexpr double kPitTicksPerSecond = kPitHz / 65536;
inline constexpr double kSecondsPerDay = 24.0 * 60 * 60;

// The host's local date and time of day now.
ClockReading LocalClockNow();

// How long a poll of the keyboard and mouse may wait.
enum class KeyWait {
  kNone,      // not at all: a key or click already waiting, or nothing
  kUntilKey,  // until something arrives: a key, a click, or any other event (then nothing)
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows page 0. Called by the core only when the picture changed since the last call.
  virtual void Present(const Page& page) = 0;
  // The next waiting key string or click, in the order they came, or nothing. With kUntilKey
  // the core has nothing else to do (no animation step, no timed pause): the backend sleeps,
  // with no time limit of its own making, until an event comes. A backend may wake for its own
  // housekeeping and return nothing.
  virtual Input PollInput(KeyWait wait) = 0;
  // Plays tones; foreground returns when they have sounded, background at once.
  virtual void QueueSound(const std::vector<Note>& notes, bool background) = 0;
  virtual ClockReading ReadClock() = 0;
  // Keeps the picture just presented on screen for one animation step.
  virtual void HoldFrame() = 0;
  // Lets the clock run on by `seconds` while the picture just presented stays on screen; keys
  // that arrive meanwhile wait in the buffer. Wakes once, at the end.
  virtual void Pause(double seconds) = 0;
  // Gives the window this title (UTF-8). Called only when the title changes; a window starts
  // out as kProgramTitle (window_title.h).
  virtual void SetTitle(const std::string& title) = 0;
  // The end of the run: stop sound, close the window.
  virtual void Shutdown() = 0;
};

}  // namespace platform
