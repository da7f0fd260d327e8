#pragma once

#include <string>

// The key string of the next waiting key, or "" at once when none waits (the backend may hold
// the poll for up to one display frame so that a waiting game sleeps). One character for an
// ordinary key (Enter 13, Esc 27, Backspace 8); NUL + scan code for an extended key.
// Presents page 0 first when it changed.
std::string PollKey();

// The key in capitals: a one-character key "a".."z" becomes "A".."Z"; every other key, and the
// scan code of an extended key, stays as it is, so no key can turn into another.
std::string UpperCaseKey(std::string key);
