#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace platform {

// Runs the program body on the backend that the environment selects (headless when
// DROPLINE_KEYS is set, else the SDL window) unless one was installed with UseBackend, catching
// ProgramExit and FatalError. Prints a fatal error as "dropline: <message>: <path>" (each as
// ShownInMessage gives it), saves $DROPLINE_SCREENSHOT, shuts the backend down (and lets it go,
// so a later run makes a new one) and returns the exit status (0 for every normal end, 1 for a
// fatal error, 128 + the signal for a run stopped by SIGTERM, SIGINT or SIGHUP).
int RunProgram(const std::function<void()>& body);

// A text as an error message shows it: bytes below 32 and above 126 as \xNN, and a text longer
// than 120 characters as its head and tail around "...". Paths are cut at their first NUL before.
std::string ShownInMessage(std::string_view text);
// The text with bytes below 32 and above 126 as \xNN (upper-case hex), whole.
std::string EscapedBytes(std::string_view text);

// The backend that the core talks to. Tests install a headless one directly.
Backend& ActiveBackend();
void UseBackend(std::unique_ptr<Backend> backend);
// Builds the backend the environment asks for (DROPLINE_KEYS, else SDL).
std::unique_ptr<Backend> BackendFromEnvironment();

// The start-up values of the machine: both screen pages black with the text cursor home, the
// music machine at its defaults, nothing presented, no record file open (open ones are closed
// without a word), no signal pending. The backend stays as it is.
void ResetPlatformState();

// Forgets what was presented, so the next poll presents page 0 again. UseBackend does this too.
void ResetPresentation();

// Presents page 0 on the active backend when its generation differs from the one presented last.
void PresentIfChanged();

}  // namespace platform
