#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "canvas.h"
#include "platform/ega_screen.h"
#include "platform/window_icon.h"
#include "rules/game_state.h"

// The pictures the game reads, drawn for the screen positions of board/board_geometry.h.
namespace art {

using platform::kScreenHeight;
using platform::kScreenWidth;

// The speech-bubble pictures stop short of the panel's divider at x 392, so the faces and their
// frames stay in view; text goes inside the bubble in text rows 9..21 from column 8 on.
inline constexpr int kBubbleWidth = 392;

// The whole board screen; BOARD.001..004 are its bands.
Canvas DrawBoardScreen();
// The left part of the screen under the speech bubble; BUBBLE.001..004 are its bands.
Canvas DrawBubbleScreen();
// The lettering above the board, shared by both screens so it stays put under the bubble.
void DrawTitle(Canvas& canvas);

// One face picture: its file's base name and how to draw it on a kFaceWidth x kFaceHeight canvas.
struct FaceArt {
  std::string name;
  std::function<void(Canvas&)> draw;
};
// The faces players can choose, then the two placeholders NPY (empty slot) and NPH (a player
// without a face of his own).
std::vector<FaceArt> Faces();

// The sizes the program's icon is drawn at, in pixels square, and the one the window shows.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
inline constexpr int kWindowIconSize = 64;
// The program's icon at one of kIconSizes (std::invalid_argument for any other), square pixels,
// on a background of platform::kIconTransparent.
Canvas DrawIcon(int size);

// The data of the glyph file: glyph k (1..26) starts at word kGlyphStrideWords (k - 1).
std::vector<std::uint8_t> GlyphSetData();

}  // namespace art
