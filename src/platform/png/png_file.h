#pragma once

#include <string>

#include "platform/ega_screen.h"
#include "platform/image_layout.h"

// PNG files in the 16 EGA colours: screenshots, and the image converter's pictures.
namespace platform {

// Writes the picture as an 8-bit palette PNG with the 16 EGA colours. Throws FatalError
// (with the path) when the file cannot be written.
void WritePng(const std::string& path, const Picture& picture);
// As above, with every pixel of palette number `transparent` (0..15) fully transparent: the
// file gains a tRNS chunk, the palette stays the same.
void WritePng(const std::string& path, const Picture& picture, int transparent);
void WritePagePng(const std::string& path, const Page& page);

// Reads a PNG (palette, grey or RGB(A)) whose every pixel is one of the 16 EGA colours.
// Throws FatalError naming the file and, for a colour outside the palette, the first such
// pixel and its colour.
Picture ReadPng(const std::string& path);

}  // namespace platform
