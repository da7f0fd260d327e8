/*
 * Turns queued notes into square-wave samples. Queue converts each note's length from milliseconds
 * to a sample count, and Fill uses up those counts from the front of the queue, dropping a tone
 * once its count reaches 0. The queue and the phase are shared between threads, so each method
 * holds the mutex for its whole run.
 */
#include "platform/sdl/square_wave.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kHalfPeriod = 0.5;

}  // namespace

SquareWave::SquareWave(int sample_rate_hz, std::int16_t amplitude)
    : sample_rate_hz_(sample_rate_hz), amplitude_(amplitude) {}

void SquareWave::Queue(const std::vector<Note>& notes) {
  const std::lock_guard lock(mutex_);
  for (const Note& note : notes) {
    // At 44100 samples a second, a note of 250 ms becomes 11025 samples. A negative length counts
    // as 0, and a note that rounds to 0 samples is not queued.
    const auto samples = static_cast<std::int64_t>(
        std::llround(std::max(0.0, note.duration_ms) * sample_rate_hz_ / kMillisecondsPerSecond));
    if (samples > 0) tones_.push_back({note.frequency_hz, samples});
  }
}

bool SquareWave::Idle() const {
  const std::lock_guard lock(mutex_);
  return tones_.empty();
}

void SquareWave::Clear() {
  const std::lock_guard lock(mutex_);
  tones_.clear();
}

void SquareWave::Fill(std::span<std::int16_t> samples) {
  const std::lock_guard lock(mutex_);
  std::size_t done = 0;
  while (done < samples.size()) {
    if (tones_.empty()) {
      std::fill(samples.begin() + static_cast<std::ptrdiff_t>(done), samples.end(), 0);
      // After silence the next tone starts at the beginning of a period.
      phase_ = 0;
      return;
    }
    Tone& tone = tones_.front();
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
        tone.samples_left, static_cast<std::int64_t>(samples.size() - done)));
    // Above half the sample rate a square wave cannot be made; such a tone sounds as silence.
    const bool audible = tone.frequency_hz > 0 && tone.frequency_hz * 2 < sample_rate_hz_;
    const double step = tone.frequency_hz / sample_rate_hz_;
    for (std::size_t i = 0; i < count; ++i) {
      if (!audible) {
        samples[done + i] = 0;
        continue;
      }
      samples[done + i] =
          phase_ < kHalfPeriod ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
      phase_ += step;
      // An audible tone has a step below 0.5, so one subtraction brings the phase back under 1.
      // Keeping the remainder holds the pitch true, and the wave runs on unbroken into the next
      // Fill.
      if (phase_ >= 1) phase_ -= 1;
    }
    done += count;
    tone.samples_left -= static_cast<std::int64_t>(count);
    if (tone.samples_left == 0) tones_.pop_front();
  }
}

}  // namespace platform
