#include "platform/sdl/square_wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kRateHz = 8000;
constexpr std::int16_t kLevel = 1000;

// The samples the audio thread would get, asked for in blocks of `block` samples.
std::vector<std::int16_t> Pull(platform::SquareWave& wave, std::size_t total, std::size_t block) {
  std::vector<std::int16_t> samples(total, 7);
  for (std::size_t done = 0; done < total; done += block) {
    wave.Fill(std::span(samples).subspan(done, std::min(block, total - done)));
  }
  return samples;
}

TEST(SquareWave, TonesBecomeSquareWavesOfTheirLengthThenSilence) {
  platform::SquareWave wave(kRateHz, kLevel);
  EXPECT_TRUE(wave.Idle());
  // 1000 Hz for 2 ms (16 samples, period 8), 1 ms of rest, 2000 Hz for 1 ms (period 4).
  wave.Queue({{1000, 2}, {0, 1}, {2000, 1}});
  EXPECT_FALSE(wave.Idle());
  const std::vector<std::int16_t> samples = Pull(wave, 40, 5);  // blocks cut through tones
  const std::int16_t h = kLevel;
  const std::int16_t l = -kLevel;
  const std::vector<std::int16_t> expected = {h, h, h, h, l, l, l, l,
                                              h, h, h, h, l, l, l, l,   // 1000 Hz
                                              0, 0, 0, 0, 0, 0, 0, 0,   // rest
                                              h, h, l, l, h, h, l, l,   // 2000 Hz
                                              0, 0, 0, 0, 0, 0, 0, 0};  // nothing queued
  EXPECT_EQ(samples, expected);
  EXPECT_TRUE(wave.Idle());
}

TEST(SquareWave, ToneTooHighForTheRateAndEmptyNotesAreSilent) {
  platform::SquareWave wave(kRateHz, kLevel);
  wave.Queue({{0, 0}, {5000, 1}, {440, -3}});
  EXPECT_EQ(Pull(wave, 10, 10), std::vector<std::int16_t>(10, 0));
  EXPECT_TRUE(wave.Idle());
  wave.Queue({{1000, 1000}});
  wave.Clear();
  EXPECT_TRUE(wave.Idle());
}

}  // namespace
