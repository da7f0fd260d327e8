#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"

namespace platform {

// Runs the program body on the backend that the environment selects (headless when
// DROPLINE_KEYS is set, else the SDL window) unless one was installed with UseBackend, catching
// ProgramExit and FatalError. Prints a fatal error as "dropline: <message>: <path>", saves
// $DROPLINE_SCREENSHOT, shuts the backend down (and lets it go, so a later run makes a new one)
// and returns the exit status (0 for every normal end, 1 for a fatal error).
int RunProgram(const std::function<void()>& body);

// The backend that the core talks to. Tests install a headless one directly.
Backend& ActiveBackend();
void UseBackend(std::unique_ptr<Backend> backend);
// Builds the backend the environment asks for (DROPLINE_KEYS, else SDL).
std::unique_ptr<Backend> BackendFromEnvironment();

// Forgets what was presented, so the next poll presents page 0 again. UseBackend does this too.
void ResetPresentation();

// Presents page 0 on the active backend when its generation differs from the one presented last.
void PresentIfChanged();

}  // namespace platform
