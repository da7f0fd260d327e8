#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix_file.h"

namespace platform {

// X's input method turns dead keys and Compose sequences into text. Left to itself it parses the
// locale's whole table of them (thousands of lines: about 8 ms of a start that has no cache of
// it, and libX11 keeps none for root) when SDL opens the window system. The game reads nothing
// but ASCII from the keyboard, so the input method gets a table of the game's own instead: the
// sequences of that table that give one ASCII character. Without any table a dead key gives
// nothing, and a layout whose apostrophe, circumflex or tilde is a dead key could not type them.
//
// For as long as this lives, XCOMPOSEFILE names the table (kept in memory, read through
// /proc/self/fd); then the variable is as it was. Where the table cannot be made, nothing is
// changed and the input method reads the locale's table as before.
class AsciiComposeTable {
 public:
  AsciiComposeTable();
  ~AsciiComposeTable();
  AsciiComposeTable(const AsciiComposeTable&) = delete;
  AsciiComposeTable& operator=(const AsciiComposeTable&) = delete;

  // What XCOMPOSEFILE names while this lives; empty when the table could not be made.
  const std::string& path() const { return path_; }

 private:
  UniqueFd file_;
  std::string path_;
  std::optional<std::string> previous_;  // XCOMPOSEFILE before, if it was set
};

// The table's text, in the format of X's Compose files.
std::string_view AsciiComposeSequences();

}  // namespace platform
