#pragma once

#include <optional>
#include <string>
#include <string_view>

// clang-format off
// The ordinary keys the game answers to: their character codes and their key strings.
inline constexpr char kEnterCode     = 13;
inline constexpr char kEscCode       = 27;
inline constexpr char kBackspaceCode = 8;
inline constexpr char kTabCode       = 9;
inline constexpr std::string_view kEnterKey{&kEnterCode, 1};
inline constexpr std::string_view kEscKey{&kEscCode, 1};
inline constexpr std::string_view kBackspaceKey{&kBackspaceCode, 1};
inline constexpr std::string_view kTabKey{&kTabCode, 1};
// clang-format on

// The key string of the next waiting key, or "" when none waits. One character for an ordinary
// key (Enter 13, Esc 27, Backspace 8); NUL + scan code for an extended key.
// The first poll that finds no key after the picture changed returns at once, so a loop that
// empties the keyboard neither shows a half-drawn screen nor waits. A poll that finds no key
// again, with nothing drawn in between, is a wait for a person: it presents page 0 and sleeps
// until something happens (a key, or an event of the window), as long as that takes.
// F1 shows the help (help_page.h) when the program has given one: the poll then finds nothing,
// and the screen is as it was.
// A click answers nothing here: it is dropped, and the poll looks once more, without waiting,
// for a key behind it.
std::string PollKey();

// A press of the mouse's left button over the screen, at pixel (x, y) of the 640 x 350 page.
struct Click {
  int x = 0;
  int y = 0;
  friend bool operator==(Click, Click) = default;
};

// What one poll found: a key string, a click, or neither (an empty key and no click).
struct Input {
  std::string key;
  std::optional<Click> click;
  bool empty() const { return key.empty() && !click; }
};

// Polls as PollKey does, for a key or a click. A click lives only for the poll that finds it:
// one that arrives while the program asks PollKey is gone, and never answers a later PollInput.
Input PollInput();

// The key in capitals: a one-character key "a".."z" becomes "A".."Z"; every other key, and the
// scan code of an extended key, stays as it is, so no key can turn into another.
std::string UpperCaseKey(std::string key);

namespace platform {

// Forgets the last poll, so the next one that finds no key returns at once. Part of the
// machine's reset.
void ResetKeyboardPolling();

// clang-format off
// Scan codes of the PC keyboard's extended keys: the second character of their key strings.
inline constexpr char kScanF1    = 59;
inline constexpr char kScanHome  = 71;
inline constexpr char kScanUp    = 72;
inline constexpr char kScanPgUp  = 73;
inline constexpr char kScanLeft  = 75;
inline constexpr char kScanRight = 77;
inline constexpr char kScanEnd   = 79;
inline constexpr char kScanDown  = 80;
inline constexpr char kScanPgDn  = 81;
inline constexpr char kScanIns   = 82;
inline constexpr char kScanDel   = 83;
// clang-format on

// The key string of an extended key: NUL followed by its scan code.
inline std::string ExtendedKey(char scan_code) {
  return std::string{'\0', scan_code};
}

}  // namespace platform
