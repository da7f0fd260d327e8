/*
 * Turns the active backend's clock into tick-stepped seconds and DOS-style texts, and lets time
 * pass for animation steps and pauses. LocalClockNow reads the host directly, while the functions
 * below it ask the backend, which may keep a time of its own. Both waits present a changed page 0
 * first, so the picture held is the current one.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/backend.h"
#include "platform/interrupts.h"
#include "platform/program.h"

namespace platform {

ClockReading LocalClockNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t whole_seconds = std::chrono::system_clock::to_time_t(now);
  // The calendar fields stop at whole seconds, so the part below a second is kept here and added
  // back at the end.
  const auto fraction = now - std::chrono::system_clock::from_time_t(whole_seconds);
  tm local{};
  localtime_r(&whole_seconds, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.seconds_since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                                   std::chrono::duration<double>(fraction).count();
  return reading;
}

}  // namespace platform

float SecondsSinceMidnight() {
  platform::EndRunIfInterrupted();
  const double seconds = platform::ActiveBackend().ReadClock().seconds_since_midnight;
  // The DOS clock only moves on timer ticks, so a reading is the start of its tick.
  const double ticks = std::floor(seconds * platform::kPitTicksPerSecond);
  // One second is about 18.2 ticks, so it reads as 18 ticks, about 0.989 s.
  return static_cast<float>(ticks / platform::kPitTicksPerSecond);
}

std::string DateText() {
  const platform::ClockReading reading = platform::ActiveBackend().ReadClock();
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", reading.month, reading.day, reading.year);
  return text;
}

std::string TimeText() {
  const double seconds = platform::ActiveBackend().ReadClock().seconds_since_midnight;
  // The remainder turns a reading of 86400 into 00:00:00 rather than 24:00:00.
  const int whole =
      static_cast<int>(std::floor(seconds)) % static_cast<int>(platform::kSecondsPerDay);
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

void HoldFrame() {
  platform::EndRunIfInterrupted();
  platform::PresentIfChanged();
  platform::ActiveBackend().HoldFrame();
}

void PauseSeconds(float seconds) {
  platform::EndRunIfInterrupted();
  platform::PresentIfChanged();
  platform::ActiveBackend().Pause(seconds);
  // Acts on an interrupt that came during the pause before the caller goes on.
  platform::EndRunIfInterrupted();
}
