#pragma once

#include <string>

// The key string of the next waiting key, or "" at once when none waits (the backend may hold
// the poll for up to one display frame so that a waiting game sleeps). One character for an
// ordinary key (Enter 13, Esc 27, Backspace 8); NUL + scan code for an extended key.
// Presents page 0 first when it changed.
std::string PollKey();
