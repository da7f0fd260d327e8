#pragma once

#include <string>
#include <string_view>

// Typed text (UTF-8, as the window system delivers it) as code page 437 key codes.
namespace platform {

// Printable ASCII stays as it is; other characters become their code page 437 byte. Characters
// without one (and control characters, and malformed UTF-8) are dropped: the PC keyboard could
// not have typed them.
std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace platform
