#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/errors.h"

namespace platform {

// The backend that the core talks to: the one installed with UseBackend (the program runner
// installs the one the environment asks for; tests install a headless one directly). Asking
// for it while none is installed is a fault of the program, a std::logic_error.
Backend& ActiveBackend();
bool HasBackend();
void UseBackend(std::unique_ptr<Backend> backend);
// Shuts the installed backend down (a fault while closing is printed, not thrown) and lets it
// go, so that a later run installs a new one. Nothing happens when none is installed.
void ShutdownBackend();
// Prints a fatal error as "dropline: <message>: <path>", each as ShownInMessage gives it.
void PrintFatalError(const FatalError& error);

// The start-up values of the machine: both screen pages black with the text cursor home, the
// music machine at its defaults, no help text, nothing presented, no record file open (open
// ones are closed without a word), no signal pending. The backend stays as it is.
void ResetPlatformState();

// Forgets what was presented, so the next poll presents page 0 again, and the title shown (a new
// window shows "Dropline"). UseBackend does this too.
void ResetPresentation();

// Presents page 0 on the active backend when its generation differs from the one presented last.
void PresentIfChanged();

}  // namespace platform
