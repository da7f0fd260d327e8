#pragma once

// Every subsystem's shared state at its start-up value: the rules' (board, players, move state,
// key strings, random generator), the exchange's (the incoming message lines and values, the
// outgoing record, the next player and identifier), the configuration's (lists, settings, the
// local user's name), the board screen's glyph set and the widgets' results. Each subsystem gives
// its own values in its Reset...State(); state added later joins here. StartUp begins with it.
void ResetSharedState();

// The shared state as above, and the machine's as at power-on: the screen, the music machine,
// what was presented, the open record files, a pending signal. Every test's fixture calls it
// before the test; a run needs no machine reset, its process starts with one.
void ResetAllState();
