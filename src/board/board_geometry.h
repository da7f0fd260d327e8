#pragma once

#include <array>
#include <span>

#include "platform/colours.h"
#include "rules/game_state.h"

// Where things are on the board screen, in screen pixels (x to the right, y downward): the one
// definition that the game draws by, the art generator paints the pictures for, and the tests
// look at.

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(ScreenPoint, ScreenPoint) = default;
};

// The centre of the hole of a cell: x 63 (column 1) to 342 (column 10), y 54 (row 1) to 264
// (row 8). Each hole is ringed in kHoleBorderColour.
constexpr ScreenPoint CellCentre(int row, int column) {
  return {31 * column + 32, 30 * row + 24};
}
inline constexpr int kHoleBorderColour = kDarkGrey;

// The pointer strip under the board, and the pointer cell of each column within it (32 x 38
// pixels). The board picture shows the pointer in the cell of column 1.
inline constexpr int kPointerTop = 312;
inline constexpr int kPointerBottom = 349;
constexpr int PointerLeft(int column) {
  return 31 * column + 14;
}
constexpr int PointerRight(int column) {
  return 31 * column + 45;
}

// A column takes a click on the board or in the pointer strip under it: from half a row above
// the centres of the first row of holes (y 39) down to the foot of the strip, within the x range
// of its pointer cell. Neighbouring cells share an edge pixel, which goes to the right-hand one.
inline constexpr int kColumnClickTop = CellCentre(1, 1).y - 15;
// The column 1..kBoardColumns that a click at `p` chooses, or 0 for a click elsewhere.
constexpr int ColumnAt(ScreenPoint p) {
  if (p.y < kColumnClickTop || p.y > kPointerBottom) return 0;
  for (int column = kBoardColumns; column >= 1; --column) {
    if (p.x >= PointerLeft(column) && p.x <= PointerRight(column)) return column;
  }
  return 0;
}

// The four bands the board (and speech-bubble) pictures fill, top to bottom.
struct ScreenBand {
  int top;
  int height;
};
inline constexpr std::array<ScreenBand, 4> kScreenBands = {
    {{0, 91}, {91, 90}, {181, 90}, {271, 79}}};

// The player slots of the panel right of the board: the top-left corner of the face picture,
// of the first name line (the second is kNameLineSpacing lower), and the point inside the turn
// marker, a closed shape outlined in kMarkerBorderColour.
struct SlotPlaces {
  ScreenPoint face;
  ScreenPoint name;
  ScreenPoint marker;
};
// clang-format off
// Slots 1..4; index 0 is unused. The markers: x 610 for slots 1 and 3, 435 for 2 and 4.
inline constexpr std::array<SlotPlaces, 5> kSlotPlaces = {{
    {},
    {{405, 2},   {510, 57},  {610, 40}},
    {{543, 75},  {420, 157}, {435, 135}},
    {{405, 173}, {510, 226}, {610, 210}},
    {{543, 245}, {420, 327}, {435, 295}},
}};
// clang-format on
// Slots 1..4 in order, for going through them all.
inline constexpr std::span<const SlotPlaces, 4> kPanelSlots{kSlotPlaces.data() + 1, 4};
inline constexpr int kMarkerBorderColour = kWhite;

// Names are written in glyphs, one character every kGlyphAdvance pixels, on two lines; the strip
// that holds them is 25 characters wide.
inline constexpr int kGlyphAdvance = 6;
inline constexpr int kNameLineSpacing = 7;
inline constexpr int kNameStripWidth = 25 * kGlyphAdvance;
// The face pictures are drawn this size, to fit every slot without covering names or markers.
inline constexpr int kFaceWidth = 88;
inline constexpr int kFaceHeight = 64;
