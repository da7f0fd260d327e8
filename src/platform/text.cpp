/*
 * Small helpers for trimming, padding and comparing byte strings, none of which keeps state or
 * depends on the locale.
 */
#include "platform/text.h"

#include <algorithm>

std::string RightTrimmed(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  // For "ab  " the last other byte is at 1, so 2 bytes are kept. A text that is empty or all
  // spaces gives an empty string.
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string_view WithoutLeadingSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string PaddedOrCut(std::string_view text, std::size_t width, char pad) {
  // Cutting comes first, so the resize can only add padding: "abc" at width 5 gains two pad bytes.
  std::string result(text.substr(0, std::min(text.size(), width)));
  result.resize(width, pad);
  return result;
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiUpperCased(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
  return result;
}

std::string AsciiLowerCased(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
  return result;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Giving both ends makes texts of different lengths unequal, instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}
