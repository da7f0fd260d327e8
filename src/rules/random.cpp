#include "rules/random.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr std::uint32_t kUnseededState = 0x50000;
std::uint32_t state = kUnseededState;
}  // namespace

void ResetRandom() {
  state = kUnseededState;
}

void SeedRandom(float seed) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  // Mix the float's bits so that nearby clock values give different sequences.
  state = (bits ^ (bits >> 16)) * 0x45D9F3Bu;
}

float Rnd() {
  // A 24-bit linear congruential generator, enough for picking phrases.
  state = (state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<float>(state) / static_cast<float>(0x1000000);
}
