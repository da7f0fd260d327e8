#pragma once

// Every subsystem's shared state at its start-up value, and the machine's as at power-on: the
// game (board, players, move state, key strings, glyph set, random generator), the incoming
// message lines, the local user's name, the configuration lists and settings, the widgets'
// results, the screen, the music machine, what was presented and the open record files. Each
// subsystem gives its own values in its Reset...State(); state added later joins here.
// StartUp begins with it; every test's fixture calls it before the test.
void ResetAllState();
