#pragma once

// The game's random-number generator: seeded from the clock at start-up, used for the
// composer's choices in mail play.
void SeedRandom(float seed);
// The next number in [0, 1).
float Rnd();
// The generator as before any seeding.
void ResetRandom();
