#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text as the game keeps it: single bytes of code page 437, fixed-width fields padded with
// spaces. Only the ASCII letters have a case; every other byte (digits, punctuation, NUL, the
// upper half of the code page) is left as it is by every helper here.

// The text without its trailing spaces (only spaces: NUL and other blanks stay).
std::string RightTrimmed(std::string_view text);
// The text without its leading spaces (only spaces), as a view of the same bytes.
std::string_view WithoutLeadingSpaces(std::string_view text);

// The text cut to `width` bytes, or padded with `pad` up to it.
std::string PaddedOrCut(std::string_view text, std::size_t width, char pad = ' ');

// a-z to A-Z / A-Z to a-z; every other byte unchanged.
char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpperCased(std::string_view text);
std::string AsciiLowerCased(std::string_view text);

// Equal when the letters are compared without their case and every other byte exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
