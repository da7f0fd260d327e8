#pragma once

// Every subsystem's shared state at its start-up value: the game (board, players, move state,
// key strings, glyph set, random generator), the incoming message lines, the local user's name,
// the configuration lists and settings, the widgets' results. Each subsystem gives its own
// values in its Reset...State(); state added later joins here. StartUp begins with it.
void ResetSharedState();

// The shared state as above, and the machine's as at power-on: the screen, the music machine,
// what was presented, the open record files, a pending signal. Every test's fixture calls it
// before the test; a run needs no machine reset, its process starts with one.
void ResetAllState();
