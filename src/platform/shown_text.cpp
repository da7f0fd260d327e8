/*
 * Makes arbitrary bytes printable, and for messages also shortens the result. The length limit
 * applies after escaping, when one byte may have become four characters.
 */
#include "platform/shown_text.h"

namespace platform {

std::string EscapedBytes(std::string_view text, Escaping escaping) {
  const char* digits = escaping.lower_case_hex ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes above 127 would be negative and index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || (escaping.escape_backslash && c == '\\')) {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ShownInMessage(std::string_view text) {
  // Head and tail of a long text: the tail of a path holds its file name.
  constexpr std::size_t kMaxShown = 120;
  constexpr std::size_t kHead = 56;
  constexpr std::string_view kGap = "...";
  const std::string shown = EscapedBytes(text);
  if (shown.size() <= kMaxShown) return shown;
  // 120 - 56 - 3 leaves 61 characters, so a shortened text is exactly 120 long.
  const std::size_t tail = kMaxShown - kHead - kGap.size();
  return shown.substr(0, kHead) + std::string(kGap) + shown.substr(shown.size() - tail);
}

}  // namespace platform
