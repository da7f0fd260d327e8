#pragma once

#include <string>
#include <string_view>

// Text between code page 437, the game's bytes, and UTF-8, the window system's: typed text as
// key codes, and the game's text as a window shows it.
namespace platform {

// Printable ASCII stays as it is; other characters become their code page 437 byte. Characters
// without one (and control characters, and malformed UTF-8) are dropped: the PC keyboard could
// not have typed them.
std::string Cp437FromUtf8(std::string_view utf8);

// Each byte as the character that the screen's font draws for it: printable ASCII as it is,
// bytes 1 to 31 and 127 as their symbols (smiling face, notes, arrows, house), 128 to 255 as
// their letters and lines, and NUL, which the font leaves blank, as a space.
std::string Utf8FromCp437(std::string_view cp437);

}  // namespace platform
