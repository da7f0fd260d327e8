#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"

// The backend without window or audio: keys from a script, a virtual clock, exact screenshots.
namespace platform {

struct HeadlessOptions {
  std::string script_text;                  // the key script (see key_script.h), in memory
  std::optional<ClockReading> start_clock;  // default: the real local time
  std::string script_name;                  // the script's file, named in errors
};

// Keys come from the script (key_script.h); Present keeps the page for the script's shots; the
// virtual clock moves one timer tick per reading, from midnight on into the next day; sound,
// holds and titles do nothing (the core logs titles, window_title.h).
std::unique_ptr<Backend> MakeHeadlessBackend(const HeadlessOptions& options);

// "YYYY-MM-DD HH:MM:SS" as a clock reading; nullopt when malformed or not a real date and time.
std::optional<ClockReading> ParseClockSetting(std::string_view text);

// From the environment: DROPLINE_KEYS (the script file, read as the run goes) and DROPLINE_CLOCK
// ("YYYY-MM-DD HH:MM:SS"). Throws FatalError for a script file that cannot be opened or a
// malformed DROPLINE_CLOCK; a bad script line or a failed read of the script ends the run when
// it is reached.
std::unique_ptr<Backend> MakeHeadlessBackendFromEnvironment();

}  // namespace platform
