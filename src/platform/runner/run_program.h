#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"

// The program runner: the one place that knows both backends and picks one for a run.
namespace platform {

// Runs the program body on the backend that the environment selects (headless when
// DROPLINE_KEYS is set, else the SDL window) unless one was installed with UseBackend, catching
// ProgramExit and FatalError. Prints a fatal error as "dropline: <message>: <path>" (each as
// ShownInMessage gives it), saves $DROPLINE_SCREENSHOT, shuts the backend down (and lets it go,
// so a later run makes a new one) and returns the exit status (0 for every normal end, 1 for a
// fatal error, 128 + the signal for a run stopped by SIGTERM, SIGINT or SIGHUP).
int RunProgram(const std::function<void()>& body);

// Builds the backend the environment asks for (DROPLINE_KEYS, else SDL).
std::unique_ptr<Backend> BackendFromEnvironment();

}  // namespace platform
