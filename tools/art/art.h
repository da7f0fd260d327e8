#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

// The pictures the game reads, and the screen positions they are drawn for.
namespace art {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;

// The four horizontal bands the board and bubble pictures are cut into: first row, row count.
struct Band {
  int top;
  int height;
};
inline constexpr std::array<Band, 4> kBands = {{{0, 91}, {91, 90}, {181, 90}, {271, 79}}};

// The board: hole centres and pointer cells, in screen pixels.
inline constexpr int kRows = 8;
inline constexpr int kColumns = 10;
inline constexpr int HoleX(int column) {
  return 31 * column + 32;
}
inline constexpr int HoleY(int row) {
  return 30 * row + 24;
}
inline constexpr int PointerCellLeft(int column) {
  return 31 * column + 14;
}
inline constexpr int kPointerCellTop = 312;
inline constexpr int kPointerCellWidth = 32;
inline constexpr int kPointerCellHeight = 38;

// The player slots: face corner, first name line, turn-marker centre.
struct Slot {
  int face_x, face_y;
  int name_x, name_y;
  int marker_x, marker_y;
};
inline constexpr std::array<Slot, 4> kSlots = {{
    {405, 2, 510, 57, 610, 40},
    {543, 75, 420, 157, 435, 135},
    {405, 173, 510, 226, 610, 210},
    {543, 245, 420, 327, 435, 295},
}};
// Two name lines 7 pixels apart, up to 25 letters of 6 pixels.
inline constexpr int kNameLineHeight = 7;
inline constexpr int kNameWidth = 25 * 6;

// Every face picture has this size; it fits at each slot without touching names or markers.
inline constexpr int kFaceWidth = 88;
inline constexpr int kFaceHeight = 64;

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

// The data of the glyph file: glyph k (1..26) starts at word 50 (k - 1).
inline constexpr int kGlyphWords = 50;
std::vector<std::uint8_t> GlyphSetData();

}  // namespace art
