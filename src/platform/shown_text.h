#pragma once

#include <string>
#include <string_view>

// Text that reaches a person's terminal: whatever bytes a file name, a path or a mail message
// holds, what is printed stays one readable line.
namespace platform {

// A text as an error message shows it: bytes below 32 and above 126 as \xNN, and a text longer
// than 120 characters as its head and tail around "...". Paths are cut at their first NUL before.
std::string ShownInMessage(std::string_view text);

// How EscapedBytes writes what it escapes. The host quotes values of a mail message with "\"
// escaped too (as \x5c), so that a header holding the characters "\x41" is never shown as if it
// held an escaped byte, and in lower-case hex, the form its errors about mail are read in.
struct Escaping {
  bool lower_case_hex = false;
  bool escape_backslash = false;
};

// The text with bytes below 32 and above 126 as \xNN (upper-case hex unless `escaping` asks for
// lower case), whole.
std::string EscapedBytes(std::string_view text, Escaping escaping = {});

}  // namespace platform
