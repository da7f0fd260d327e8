#include "platform/window_icon.h"

#include <optional>
#include <utility>

#include "platform/ega_screen.h"

namespace platform {
namespace {

constexpr std::uint32_t kOpaqueAlpha = 0xFF000000;
constexpr std::uint8_t kPaletteMask = 0x0F;

// Set once by the program before its run, read when a window opens. It belongs to the process,
// not to a game, so no state reset clears it.
std::optional<Picture>& Icon() {
  static std::optional<Picture> icon;
  return icon;
}

}  // namespace

void SetWindowIcon(Picture icon) {
  Icon() = std::move(icon);
}

const Picture* WindowIcon() {
  return Icon() ? &*Icon() : nullptr;
}

std::vector<std::uint32_t> IconArgbPixels(const Picture& icon) {
  std::vector<std::uint32_t> argb;
  argb.reserve(icon.pixels.size());
  for (const std::uint8_t colour : icon.pixels) {
    if (colour == kIconTransparent) {
      argb.push_back(0);
      continue;
    }
    const Rgb rgb = kEgaPalette[colour & kPaletteMask];
    argb.push_back(kOpaqueAlpha | (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) |
                   std::uint32_t{rgb.b});
  }
  return argb;
}

}  // namespace platform
