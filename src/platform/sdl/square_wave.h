#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "platform/music_parser.h"

// The PC speaker as a pull model: the game queues tones, the audio device's thread asks for
// samples and gets a square wave. Knows nothing of the device, so it can be checked directly.
namespace platform {

class SquareWave {
 public:
  explicit SquareWave(int sample_rate_hz, std::int16_t amplitude);

  // Appends tones; called from the game's thread.
  void Queue(const std::vector<Note>& notes);
  // True when every queued tone has been handed out as samples.
  bool Idle() const;
  // Drops whatever has not sounded yet.
  void Clear();

  // Fills `samples` (mono) with the next part of the wave, silence when nothing is queued.
  // Called from the audio thread.
  void Fill(std::span<std::int16_t> samples);

 private:
  struct Tone {
    double frequency_hz;
    std::int64_t samples_left;
  };

  const int sample_rate_hz_;
  const std::int16_t amplitude_;
  mutable std::mutex mutex_;
  std::deque<Tone> tones_;
  double phase_ = 0;  // 0..1 through the current period
};

}  // namespace platform
