// The board screen: title, the stand-up board with its 80 holes, the pointer under column 1 and
// the player panel's frames and turn markers.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "letters.h"

namespace art {
namespace {

// The blue board and the posts that hold it.
constexpr int kBoardLeft = 41, kBoardRight = 364, kBoardTop = 36, kBoardBottom = 284;
constexpr int kRim = 7;  // width of the raised rim around the hole panel
constexpr int kPostWidth = 13;
constexpr int kPostTop = 28, kPostBottom = 338;

// A hole: dark grey ring, black inside. Radii chosen so the hole looks round on a 4:3 screen.
// Fractional radii keep single pixels from sticking out at the ends of the axes.
constexpr double kHoleRx = 12.4, kHoleRy = 9.4;
constexpr double kRingWidthX = 2, kRingWidthY = 2;

// Title blocks.
constexpr int kTitleBlockWidth = 6, kTitleBlockHeight = 4, kTitleTop = 4;

void DrawPost(Canvas& canvas, int left, bool left_side) {
  const int right = left + kPostWidth - 1;
  const double cx = (left + right) / 2.0;
  // A round post lit from the left; a rounded cap on top.
  const Brush body =
      Shaded(cx - 1, 0, kPostWidth / 2.0 + 1, 1e6, {kBlack, kBlue, kLightBlue, kWhite});
  canvas.Fill(RoundedBox(left, kPostTop, right, kPostBottom, kPostWidth / 2.0, 4), body);
  canvas.Outline(RoundedBox(left, kPostTop, right, kPostBottom, kPostWidth / 2.0, 4), kBlack);
  // The foot: a wide block standing on the floor, reaching outwards so that the pointer strip
  // under the board stays clear.
  const int foot_left = left_side ? left - 12 : left - 4;
  const int foot_right = left_side ? right + 4 : right + 12;
  const Region foot = RoundedBox(foot_left, kPostBottom - 6, foot_right, kPostBottom + 7, 4, 3);
  canvas.Fill(foot,
              VerticalRamp(kPostBottom - 6, kPostBottom + 7, {kLightBlue, kBlue, kBlue, kBlack}));
  canvas.Outline(foot, kBlack);
  canvas.Line(foot_left + 3, kPostBottom - 6, foot_right - 3, kPostBottom - 6, kWhite);
}

void DrawBoardBody(Canvas& canvas) {
  // Raised rim: lit on the top and left edges, in shade on the bottom and right.
  const Region outer = RoundedBox(kBoardLeft, kBoardTop, kBoardRight, kBoardBottom, 5, 4);
  canvas.Fill(outer, kBlue);
  for (int i = 0; i < 2; ++i) {
    const int colour = i == 0 ? kWhite : kLightBlue;
    canvas.Line(kBoardLeft + 5, kBoardTop + i, kBoardRight - 5, kBoardTop + i, colour);
    canvas.Line(kBoardLeft + i, kBoardTop + 4, kBoardLeft + i, kBoardBottom - 4, colour);
  }
  canvas.Fill(Box(kBoardLeft + 2, kBoardTop + 2, kBoardRight - 2, kBoardTop + 3),
              Dither(kBlue, kLightBlue, 8));
  canvas.Fill(Box(kBoardLeft + 2, kBoardBottom - 2, kBoardRight - 1, kBoardBottom),
              Dither(kBlue, kBlack, 10));
  canvas.Fill(Box(kBoardRight - 1, kBoardTop + 2, kBoardRight, kBoardBottom - 1),
              Dither(kBlue, kBlack, 10));
  canvas.Outline(outer, kBlack);

  // The hole panel sits a step lower than the rim: a shadow line along its top and left edge,
  // a lit line along its bottom and right edge.
  const int left = kBoardLeft + kRim, right = kBoardRight - kRim;
  const int top = kBoardTop + kRim - 1, bottom = kBoardBottom - kRim + 1;
  canvas.Fill(Box(left, top, right, bottom), VerticalRamp(top, bottom, {kBlue, kBlue, kBlue}));
  canvas.Line(left, top, right, top, kBlack);
  canvas.Line(left, top, left, bottom, kBlack);
  canvas.Line(left + 1, top + 1, right - 1, top + 1, kDarkGrey);
  canvas.Line(left + 1, top + 1, left + 1, bottom - 1, kDarkGrey);
  canvas.Line(left, bottom, right, bottom, kLightBlue);
  canvas.Line(right, top, right, bottom, kLightBlue);
  // A faint gloss across the upper part of the panel.
  canvas.Fill(Box(left + 2, top + 2, right - 1, top + 5), Dither(kBlue, kLightBlue, 3));
}

void DrawHole(Canvas& canvas, int cx, int cy) {
  // The lit lip of the hole towards the lower right, then the ring, then the hole itself.
  canvas.Fill(Ellipse(cx + 1, cy + 1, kHoleRx + 0.5, kHoleRy + 0.5), kLightBlue);
  canvas.Fill(Ellipse(cx - 0.5, cy - 0.5, kHoleRx + 0.4, kHoleRy + 0.4), kBlack);
  canvas.Fill(Ellipse(cx, cy, kHoleRx, kHoleRy), kDarkGrey);
  canvas.Fill(Ellipse(cx, cy, kHoleRx - kRingWidthX, kHoleRy - kRingWidthY), kBlack);
}

void DrawPointer(Canvas& canvas) {
  // An upward arrow in the pointer cell of column 1; the game moves the whole cell.
  const double cx = (PointerLeft(1) + PointerRight(1)) / 2.0;
  const double top = kPointerTop + 2;
  const Region arrow = Polygon({{cx, top},
                                {cx + 13, top + 16},
                                {cx + 6, top + 16},
                                {cx + 6, top + 33},
                                {cx - 6, top + 33},
                                {cx - 6, top + 16},
                                {cx - 13, top + 16}});
  canvas.Fill(arrow, Shaded(cx - 3, top + 8, 16, 30, {kRed, kLightRed, kYellow, kYellow, kWhite}));
  canvas.Outline(arrow, kRed);
  // A bright edge down the lit left side of the head.
  canvas.Line(static_cast<int>(cx), static_cast<int>(top) + 2, static_cast<int>(cx) - 9,
              static_cast<int>(top) + 14, kWhite);
}

void DrawFaceFrame(Canvas& canvas, const SlotPlaces& slot) {
  // A bevelled two-pixel frame just outside the face picture.
  const int x1 = slot.face.x - 2, y1 = slot.face.y - 2;
  const int x2 = slot.face.x + kFaceWidth + 1, y2 = slot.face.y + kFaceHeight + 1;
  canvas.Line(x1, y1, x2, y1, kLightGrey);
  canvas.Line(x1, y1, x1, y2, kLightGrey);
  canvas.Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, kWhite);
  canvas.Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, kWhite);
  canvas.Line(x1 + 1, y2, x2, y2, kDarkGrey);
  canvas.Line(x2, y1 + 1, x2, y2, kDarkGrey);
  canvas.Line(x1 + 2, y2 - 1, x2 - 1, y2 - 1, kLightGrey);
  canvas.Line(x2 - 1, y1 + 2, x2 - 1, y2 - 1, kLightGrey);
}

// The shape of a turn marker: a diamond about 21 x 15 pixels.
Region MarkerShape(const SlotPlaces& slot) {
  const double x = slot.marker.x, y = slot.marker.y;
  return Polygon({{x, y - 7.5}, {x + 10.5, y}, {x, y + 7.5}, {x - 10.5, y}});
}

void DrawTurnMarker(Canvas& canvas, const SlotPlaces& slot) {
  // A grey setting around the white outline; the game fills the inside with the player colour.
  const Region setting = Polygon({{slot.marker.x + 0.0, slot.marker.y - 10.5},
                                  {slot.marker.x + 14.5, slot.marker.y + 0.0},
                                  {slot.marker.x + 0.0, slot.marker.y + 10.5},
                                  {slot.marker.x - 14.5, slot.marker.y + 0.0}});
  canvas.Fill(setting, Shaded(slot.marker.x, slot.marker.y, 15, 11, {kDarkGrey, kLightGrey}));
  canvas.Outline(setting, kDarkGrey);
  const Region inside = MarkerShape(slot);
  canvas.Fill(inside, kBlack);
  canvas.Outline(inside, kWhite, true);
}

// A black plate behind the two name lines, so the letters read well on the panel; its edge
// stays below the second line, which the glyphs overwrite.
void DrawNamePlate(Canvas& canvas, const SlotPlaces& slot) {
  const int right = std::min(slot.name.x + kNameStripWidth + 1, kScreenWidth - 1);
  const Region plate = RoundedBox(slot.name.x - 3, slot.name.y - 2, right + 2,
                                  slot.name.y + 2 * kNameLineSpacing + 1, 3, 2);
  canvas.Fill(plate, kBlack);
  canvas.Outline(plate, kDarkGrey);
}

void DrawPanel(Canvas& canvas) {
  // A divider between the board and the player panel, then the panel's dark blue cloth.
  canvas.Fill(Box(392, 0, 395, kScreenHeight - 1),
              Shaded(393.5, 0, 3, 1e6, {kBlack, kBlue, kLightBlue}));
  canvas.Fill(Box(396, 0, kScreenWidth - 1, kScreenHeight - 1), Dither(kBlack, kBlue, 3));
  for (const SlotPlaces& slot : kPanelSlots) {
    DrawNamePlate(canvas, slot);
    DrawFaceFrame(canvas, slot);
    DrawTurnMarker(canvas, slot);
  }
}

}  // namespace

void DrawTitle(Canvas& canvas) {
  constexpr std::string_view kTitle = "DROPLINE";
  constexpr int kLetterStep = (kLetterWidth + 1) * kTitleBlockWidth;
  constexpr int kTitleWidth = static_cast<int>(kTitle.size()) * kLetterStep - kTitleBlockWidth;
  const int left = (kBoardLeft + kBoardRight + 1) / 2 - kTitleWidth / 2;
  const int bottom = kTitleTop + kLetterHeight * kTitleBlockHeight - 1;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < kTitle.size(); ++i) {
      const int letter_left = left + static_cast<int>(i) * kLetterStep;
      ForEachLetterBlock(kTitle[i], [&](int column, int row) {
        const int x = letter_left + column * kTitleBlockWidth;
        const int y = kTitleTop + row * kTitleBlockHeight;
        if (pass == 0) {
          // A red extrusion down and to the right.
          canvas.Fill(Box(x + 2, y + 2, x + kTitleBlockWidth + 1, y + kTitleBlockHeight + 1), kRed);
        } else {
          canvas.Fill(Box(x, y, x + kTitleBlockWidth - 1, y + kTitleBlockHeight - 1),
                      VerticalRamp(kTitleTop, bottom, {kWhite, kYellow, kYellow, kLightRed}));
        }
      });
    }
  }
}

Canvas DrawBoardScreen() {
  Canvas canvas(kScreenWidth, kScreenHeight, kBlack);
  DrawTitle(canvas);
  DrawPost(canvas, kBoardLeft - kPostWidth, true);
  DrawPost(canvas, kBoardRight + 1, false);
  DrawBoardBody(canvas);
  for (int row = 1; row <= kBoardRows; ++row) {
    for (int column = 1; column <= kBoardColumns; ++column) {
      const ScreenPoint hole = CellCentre(row, column);
      DrawHole(canvas, hole.x, hole.y);
    }
  }
  DrawPointer(canvas);
  DrawPanel(canvas);
  return canvas;
}

}  // namespace art
