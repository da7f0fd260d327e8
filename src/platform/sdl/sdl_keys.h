#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace platform {

// The key string of a key press that does not arrive as text: Enter 13, Esc 27, Backspace 8,
// Tab 9, and the extended keys (F1, and the keypad too with Num Lock off) as NUL + the PC scan
// code; nullopt for keys the PC keyboard would not report, or that type text.
std::optional<std::string> KeyStringForKeyDown(const SDL_Keysym& key);

}  // namespace platform
