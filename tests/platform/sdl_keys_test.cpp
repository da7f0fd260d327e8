/*
 * Runs a table of key presses through platform::KeyStringForKeyDown and compares the resulting
 * strings. Keys with a control character give that one byte, movement keys and F1 give two bytes
 * starting with NUL, and presses that arrive as text events or have no mapping give no string at
 * all.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct KeyCase {
  SDL_Scancode scancode;
  Uint16 mod;
  // nullopt means that the press gives no string.
  std::optional<std::string> key;
};

std::string Extended(int scan) {
  // The braces make a string of exactly two characters; built from a C string it would end at the
  // leading NUL. Left, 75, becomes NUL followed by K.
  return std::string{'\0', static_cast<char>(scan)};
}

TEST(SdlKeys, KeyPressesBecomeThePcKeyStrings) {
  const std::vector<KeyCase> cases = {
      {SDL_SCANCODE_RETURN, KMOD_NONE, "\r"},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, "\r"},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, "\x1b"},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, "\b"},
      {SDL_SCANCODE_TAB, KMOD_NONE, "\t"},
      {SDL_SCANCODE_HOME, KMOD_NONE, Extended(71)},
      {SDL_SCANCODE_UP, KMOD_NONE, Extended(72)},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, Extended(73)},
      {SDL_SCANCODE_LEFT, KMOD_NONE, Extended(75)},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, Extended(77)},
      {SDL_SCANCODE_END, KMOD_NONE, Extended(79)},
      {SDL_SCANCODE_DOWN, KMOD_NONE, Extended(80)},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Extended(81)},
      {SDL_SCANCODE_INSERT, KMOD_NONE, Extended(82)},
      {SDL_SCANCODE_DELETE, KMOD_NONE, Extended(83)},
      {SDL_SCANCODE_F1, KMOD_NONE, Extended(59)},
      // The keypad with Num Lock off moves; with it on it types digits, which come as text.
      {SDL_SCANCODE_KP_7, KMOD_NONE, Extended(71)},
      {SDL_SCANCODE_KP_8, KMOD_NONE, Extended(72)},
      {SDL_SCANCODE_KP_9, KMOD_NONE, Extended(73)},
      {SDL_SCANCODE_KP_4, KMOD_NONE, Extended(75)},
      {SDL_SCANCODE_KP_6, KMOD_NONE, Extended(77)},
      {SDL_SCANCODE_KP_1, KMOD_NONE, Extended(79)},
      {SDL_SCANCODE_KP_2, KMOD_NONE, Extended(80)},
      {SDL_SCANCODE_KP_3, KMOD_NONE, Extended(81)},
      {SDL_SCANCODE_KP_0, KMOD_NONE, Extended(82)},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, Extended(83)},
      {SDL_SCANCODE_KP_4, KMOD_NUM, std::nullopt},
      {SDL_SCANCODE_LEFT, KMOD_NUM, Extended(75)},
      // Letters and other printable keys arrive as text events, not here.
      {SDL_SCANCODE_A, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_F2, KMOD_NONE, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    // The other fields stay zero, so the expected string has to follow from the scancode and
    // modifiers alone.
    SDL_Keysym key{};
    key.scancode = c.scancode;
    key.mod = c.mod;
    EXPECT_EQ(platform::KeyStringForKeyDown(key), c.key) << SDL_GetScancodeName(c.scancode);
  }
}

}  // namespace
