#pragma once

#include <cstdint>
#include <vector>

#include "platform/colours.h"
#include "platform/image_layout.h"

// The picture a window shows as its icon: palette numbers like every other picture, with one
// palette number set aside for the pixels around the drawing.
namespace platform {

// The palette number of an icon's transparent pixels. The icon draws nothing else in this
// colour.
inline constexpr std::uint8_t kIconTransparent = kMagenta;

// The program's icon, drawn by the art generator (generated source, linked into the game).
Picture DroplineIcon();

// The icon the window shows from when it opens; none until set (tests and tools set none).
void SetWindowIcon(Picture icon);
const Picture* WindowIcon();

// The icon as 32-bit ARGB words (alpha in the top byte), row by row: palette numbers through
// kEgaPalette, opaque, and kIconTransparent as 0, fully transparent.
std::vector<std::uint32_t> IconArgbPixels(const Picture& icon);

}  // namespace platform
