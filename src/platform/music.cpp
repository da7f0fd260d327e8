#include "platform/music.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_errors.h"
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
// lost however the run ends.
void AppendToSoundLog(const char* log_path, std::string_view text) {
  const int fd = ::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogFileMode);
  if (fd < 0) platform::ThrowDosError(errno, log_path, false);
  std::string line(text);
  line += '\n';
  int error = platform::WriteAll(fd, line);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) platform::ThrowDosError(error, log_path, false);
}

}  // namespace

void PlayMusic(std::string_view text) {
  const char* log_path = std::getenv("DROPLINE_SOUND_LOG");
  if (log_path != nullptr && *log_path != '\0') AppendToSoundLog(log_path, text);
  const std::vector<platform::Note> notes = platform::Music().Play(text);
  if (!notes.empty()) platform::ActiveBackend().QueueSound(notes, platform::Music().background());
}
