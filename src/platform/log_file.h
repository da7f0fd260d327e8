#pragma once

#include <string_view>

// The logs a run may keep for whoever watches it (the tunes played, the window's titles).
namespace platform {

// Appends the text and a line end to the file at `path`, made with mode 0644 when missing. The
// file is opened and closed each time, so nothing is lost however the run ends. The log may be
// a device or a pipe someone reads (/dev/stderr), but the open never waits: a FIFO that nobody
// reads is an error, not a hang. Throws the DOS error of a failed open or write, naming the path.
void AppendLogLine(const char* path, std::string_view text);

// The log file named by the environment variable, or nullptr when it is unset or empty.
const char* LogPath(const char* variable);

}  // namespace platform
