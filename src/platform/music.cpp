#include "platform/music.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_errors.h"
#include "platform/interrupts.h"
#include "platform/music_parser.h"
#include "platform/posix_file.h"
#include "platform/program.h"

namespace platform {

MusicMachine& Music() {
  static MusicMachine machine;
  return machine;
}

}  // namespace platform

namespace {

constexpr mode_t kLogFileMode = 0644;

// Appends one line to the sound log; the file is opened and closed each time, so nothing is
// lost however the run ends. The log may be a device or a pipe someone reads (/dev/stderr), but
// the open never waits: a FIFO that nobody reads is an error, not a hang.
void AppendToSoundLog(const char* log_path, std::string_view text) {
  platform::UniqueFd fd =
      platform::OpenWithoutWaiting(log_path, O_WRONLY | O_APPEND | O_CREAT, kLogFileMode);
  if (!fd.valid()) platform::ThrowDosError(errno, log_path, false);
  std::string line(text);
  line += '\n';
  int error = platform::WriteAll(fd.get(), line);
  if (!fd.Close() && error == 0) error = errno;
  if (error != 0) platform::ThrowDosError(error, log_path, false);
}

}  // namespace

void PlayMusic(std::string_view text) {
  const char* log_path = std::getenv("DROPLINE_SOUND_LOG");
  if (log_path != nullptr && *log_path != '\0') AppendToSoundLog(log_path, text);
  const std::vector<platform::Note> notes = platform::Music().Play(text);
  if (!notes.empty()) platform::ActiveBackend().QueueSound(notes, platform::Music().background());
  platform::EndRunIfInterrupted();  // a foreground tune may have been cut short by a signal
}
