#pragma once

#include <array>

#include "board/board_geometry.h"

// The speech bubbles drawn over the board while messages are shown, and the tail that points
// from them at the face of the player who speaks.

// The tail of a slot runs from P to Q and is 11 pixels high below that line.
struct BubbleTail {
  ScreenPoint p;
  ScreenPoint q;
};
// clang-format off
// Slots 1..4; index 0 is unused.
inline constexpr std::array<BubbleTail, 5> kBubbleTails = {{
    {},
    {{415, 70},  {330, 120}},
    {{555, 130}, {385, 180}},
    {{380, 250}, {420, 230}},
    {{380, 200}, {560, 250}},
}};
// clang-format on

// The four pictures command-line text + "BUBBLE.001" .. "BUBBLE.004" at the left edge of the
// four screen bands, over what is there.
void ShowBubbles();

// The tail of slot 1..4: a black band with a two-pixel white edge on each side. Any other slot
// draws nothing.
void DrawBubbleTail(int slot);
