#pragma once

#include <array>
#include <cstdint>

// The 8 x 14 text font: for each of the 256 code page 437 characters, 14 rows of 8 pixels,
// most significant bit leftmost.
namespace platform {

using Glyph8x14 = std::array<std::uint8_t, 14>;
const std::array<Glyph8x14, 256>& Font8x14();

}  // namespace platform
