#include "platform/shown_text.h"

#include <cstdio>

namespace platform {

std::string EscapedBytes(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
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
  const std::size_t tail = kMaxShown - kHead - kGap.size();
  return shown.substr(0, kHead) + std::string(kGap) + shown.substr(shown.size() - tail);
}

}  // namespace platform
