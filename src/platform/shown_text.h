#pragma once

#include <string>
#include <string_view>

// Text that reaches a person's terminal: whatever bytes a file name, a path or a mail message
// holds, what is printed stays one readable line.
namespace platform {

// A text as an error message shows it: bytes below 32 and above 126 as \xNN, and a text longer
// than 120 characters as its head and tail around "...". Paths are cut at their first NUL before.
std::string ShownInMessage(std::string_view text);
// The text with bytes below 32 and above 126 as \xNN (upper-case hex), whole.
std::string EscapedBytes(std::string_view text);

}  // namespace platform
