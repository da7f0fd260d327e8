#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/colours.h"
#include "platform/image_layout.h"

// A small paint box for the art generator: a rectangle of palette indices with shapes given as
// regions (a bounding box and a membership test) and brushes (a colour per pixel, so shapes can
// be dithered and shaded the way EGA pictures were).
namespace art {

// The colour a shape gets at one pixel.
using Brush = std::function<int(int x, int y)>;

Brush Solid(int colour);
// Colour `a` with `level` of 16 pixels in colour `b`, spread by a 4 x 4 ordered dither.
Brush Dither(int a, int b, int level);
// Light from the upper left on a rounded body with centre (cx, cy) and radii (rx, ry): the
// colours of `ramp` run from the darkest to the brightest and are dithered into each other.
// `ambient` (0..1) is light that reaches every side, flattening the shading; a `gamma` below 1
// brightens the middle tones, above 1 darkens them.
Brush Shaded(double cx, double cy, double rx, double ry, std::vector<int> ramp,
             double ambient = 0.0, double gamma = 1.0);
// Light from above: `ramp` from the top (first) to the bottom (last) of y0..y1, dithered.
Brush VerticalRamp(int y0, int y1, std::vector<int> ramp);

struct Point {
  double x = 0;
  double y = 0;
};

// A set of pixels: every pixel of the box x0..x1, y0..y1 for which `contains` holds.
struct Region {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
  std::function<bool(int x, int y)> contains;
};

// Pixel (x, y) belongs to an ellipse when ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1.
Region Ellipse(double cx, double cy, double rx, double ry);
Region Box(int x1, int y1, int x2, int y2);
// A box whose corners are quarter ellipses of radii rx, ry.
Region RoundedBox(int x1, int y1, int x2, int y2, double rx, double ry);
// Pixels whose centre lies inside the polygon (even-odd rule).
Region Polygon(std::vector<Point> points);
// Pixels within `half_width` of the segment from a to b.
Region Stroke(Point a, Point b, double half_width);
Region Union(Region a, Region b);
Region Subtract(Region a, Region b);
Region Intersect(Region a, Region b);
Region Shift(Region r, int dx, int dy);

class Canvas {
 public:
  Canvas(int width, int height, int colour = kBlack);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Pixels outside the canvas read as -1 and are never written.
  int Get(int x, int y) const;
  void Set(int x, int y, int colour);

  void Fill(const Region& region, const Brush& brush);
  void Fill(const Region& region, int colour) { Fill(region, Solid(colour)); }
  // The pixels of the region that have a neighbour outside it (4-neighbours, or all 8 when
  // `thick`), so an outline drawn this way closes against 4-connected fills.
  void Outline(const Region& region, int colour, bool thick = false);
  // Fill and outline in one go.
  void FillOutlined(const Region& region, const Brush& brush, int outline_colour);
  // A one-pixel line, both end points included.
  void Line(int x1, int y1, int x2, int y2, int colour);
  // Repaints the 4-connected region of one colour holding (x, y).
  void FloodFill(int x, int y, int colour);
  // Copies a picture with its top-left corner at (x, y); pixels of colour `transparent`
  // (when not -1) are skipped.
  void Draw(const platform::Picture& picture, int x, int y, int transparent = -1);

  // The rectangle at (x, y) of the given size as a picture.
  platform::Picture Cut(int x, int y, int width, int height) const;
  platform::Picture ToPicture() const { return Cut(0, 0, width_, height_); }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace art
