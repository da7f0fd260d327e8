// The speech bubble drawn over the board while messages are shown. The game prints text into
// it and draws a tail from its right edge to the face of the speaker.
#include "art.h"

namespace art {
namespace {

// The body of the bubble; everything inside the white edge is black, so text reads on it.
constexpr int kBodyLeft = 22, kBodyRight = 387, kBodyTop = 68, kBodyBottom = 310;
constexpr double kCornerRx = 16, kCornerRy = 12;

// Puffs along the top, left and bottom give the bubble a cloud-like edge; the right edge stays
// smooth because the tails leave from there and the faces begin just beyond it.
Region CloudShape() {
  Region shape = RoundedBox(kBodyLeft, kBodyTop, kBodyRight, kBodyBottom, kCornerRx, kCornerRy);
  for (int x = kBodyLeft + 26; x <= kBodyRight - 30; x += 36) {
    shape = Union(std::move(shape), Ellipse(x, kBodyTop + 4, 22, 11));
    shape = Union(std::move(shape), Ellipse(x + 16, kBodyBottom - 4, 22, 11));
  }
  for (int y = kBodyTop + 24; y <= kBodyBottom - 24; y += 32) {
    shape = Union(std::move(shape), Ellipse(kBodyLeft + 4, y, 16, 18));
  }
  return shape;
}

}  // namespace

Canvas DrawBubbleScreen() {
  Canvas canvas(kBubbleWidth, kScreenHeight, kBlack);
  DrawTitle(canvas);
  const Region cloud = CloudShape();
  // A dithered shadow to the lower right, then a white edge two pixels wide with a grey line
  // inside it.
  canvas.Fill(Shift(cloud, 4, 3), Dither(kBlack, kDarkGrey, 8));
  canvas.Fill(cloud, kWhite);
  const Region inner =
      Intersect(Intersect(Intersect(Shift(cloud, 2, 0), Shift(cloud, -2, 0)), Shift(cloud, 0, 2)),
                Shift(cloud, 0, -2));
  canvas.Fill(inner, kLightGrey);
  const Region hollow =
      Intersect(Intersect(Intersect(Shift(cloud, 3, 0), Shift(cloud, -3, 0)), Shift(cloud, 0, 3)),
                Shift(cloud, 0, -3));
  canvas.Fill(hollow, kBlack);
  return canvas;
}

}  // namespace art
