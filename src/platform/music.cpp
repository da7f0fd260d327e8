#include "platform/music.h"

#include <vector>

#include "platform/interrupts.h"
#include "platform/log_file.h"
#include "platform/music_parser.h"
#include "platform/program.h"

namespace platform {

MusicMachine& Music() {
  static MusicMachine machine;
  return machine;
}

}  // namespace platform

void PlayMusic(std::string_view text) {
  if (const char* log_path = platform::LogPath("DROPLINE_SOUND_LOG")) {
    platform::AppendLogLine(log_path, text);
  }
  const std::vector<platform::Note> notes = platform::Music().Play(text);
  if (!notes.empty()) platform::ActiveBackend().QueueSound(notes, platform::Music().background());
  platform::EndRunIfInterrupted();  // a foreground tune may have been cut short by a signal
}
