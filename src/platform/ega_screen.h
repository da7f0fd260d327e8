#pragma once

#include <array>
#include <cstdint>

// The EGA machine model: two pages of 640 x 350 palette indices and the text cursor state.
// Game code draws through the services of screen.h; backends only read page 0.
namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;

// One page: a palette index 0..15 per pixel, row by row from the top left.
using Page = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

struct Rgb {
  std::uint8_t r, g, b;
};

// clang-format off
// The 16 colours of the standard EGA palette, by palette number.
inline constexpr std::array<Rgb, 16> kEgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

struct EgaScreen {
  std::array<Page, 2> pages{};
  int cursor_row = 1;     // text cursor, 1..25
  int cursor_column = 1;  // 1..80
  int text_colour = 15;
  // Bumped by every service that changes page 0, so a backend presents only changed pictures.
  std::uint64_t generation = 0;

  std::uint8_t Pixel(int x, int y, int page = 0) const {
    return pages[page][static_cast<std::size_t>(y) * kScreenWidth + x];
  }
};

// The one screen of the machine.
EgaScreen& Screen();

}  // namespace platform
