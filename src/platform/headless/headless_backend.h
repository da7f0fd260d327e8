#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"

// The backend without window or audio: keys from a script, a virtual clock, exact screenshots.
namespace platform {

struct HeadlessOptions {
  std::string script_text;                  // the key script (see key_script.h)
  std::optional<ClockReading> start_clock;  // default: the real local time
};

std::unique_ptr<Backend> MakeHeadlessBackend(const HeadlessOptions& options);

// From the environment: DROPLINE_KEYS (the script file) and DROPLINE_CLOCK.
std::unique_ptr<Backend> MakeHeadlessBackendFromEnvironment();

}  // namespace platform
