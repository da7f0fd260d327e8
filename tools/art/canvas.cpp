/*
 * Paints shapes into a grid of palette indices by asking two questions per pixel: is it in the
 * region, and which colour does the brush give there. Regions and brushes are closures that own
 * copies of their inputs, so they can be combined, returned and reused after the values they were
 * built from are gone. A region's membership test may answer true outside its bounding box, so
 * whoever calls it must check the box first or know that the pixel lies within it. Drawing ends in
 * Set, which drops pixels off the canvas, so shapes may overhang its edges.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace art {
namespace {

// clang-format off
// The classic 4 x 4 ordered-dither threshold matrix.
constexpr int kBayer[4][4] = {
    { 0,  8,  2, 10},
    {12,  4, 14,  6},
    { 3, 11,  1,  9},
    {15,  7, 13,  5},
};
// clang-format on

int Threshold(int x, int y) {
  // Adding 4 before the second remainder keeps the index in 0..3 for negative coordinates: -1 % 4
  // is -1 in C++, which becomes 3.
  return kBayer[((y % 4) + 4) % 4][((x % 4) + 4) % 4];
}

// Picks from `ramp` at position t in 0..1, dithering between the two nearest colours.
int RampColour(const std::vector<int>& ramp, double t, int x, int y) {
  // A single colour has no upper neighbour, and low would come out as -1 below. The ramp must not
  // be empty.
  if (ramp.size() == 1) return ramp.front();
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(ramp.size() - 1);
  // Capping low at the second-last entry keeps low + 1 valid when t is 1. With three colours, t =
  // 0.7 scales to 1.4, so low is 1 and level is 6: 6 of 16 pixels take ramp[2]. At t = 1 level is
  // 16, above every threshold, so all take ramp[2].
  const int low = std::min(static_cast<int>(t), static_cast<int>(ramp.size()) - 2);
  const int level = static_cast<int>(std::lround((t - low) * 16.0));
  return Threshold(x, y) < level ? ramp[low + 1] : ramp[low];
}

}  // namespace

Brush Solid(int colour) {
  return [colour](int, int) { return colour; };
}

Brush Dither(int a, int b, int level) {
  return [a, b, level](int x, int y) { return Threshold(x, y) < level ? b : a; };
}

Brush Shaded(double cx, double cy, double rx, double ry, std::vector<int> ramp, double ambient,
             double gamma) {
  return [=](int x, int y) {
    const double nx = (x - cx) / rx;
    const double ny = (y - cy) / ry;
    // Height of the surface normal on a unit sphere. Outside the ellipse the root would be of a
    // negative number, so it is held at 0 and the normal lies flat.
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    // Light from the upper left and in front.
    constexpr double lx = -0.48, ly = -0.56, lz = 0.675;
    const double light = ambient + (1.0 - ambient) * std::max(0.0, nx * lx + ny * ly + nz * lz);
    return RampColour(ramp, std::pow(light, gamma), x, y);
  };
}

Brush VerticalRamp(int y0, int y1, std::vector<int> ramp) {
  return [=](int x, int y) {
    // Rows outside y0..y1 take the nearest end colour, because RampColour clamps t. An empty or
    // reversed span gives the first colour throughout.
    const double t = y1 > y0 ? static_cast<double>(y - y0) / (y1 - y0) : 0.0;
    return RampColour(ramp, t, x, y);
  };
}

Region Ellipse(double cx, double cy, double rx, double ry) {
  // Rounding outwards keeps fractional centres and radii from losing border pixels to the box.
  return Region{static_cast<int>(std::floor(cx - rx)), static_cast<int>(std::floor(cy - ry)),
                static_cast<int>(std::ceil(cx + rx)), static_cast<int>(std::ceil(cy + ry)),
                [=](int x, int y) {
                  const double dx = (x - cx) / rx;
                  const double dy = (y - cy) / ry;
                  return dx * dx + dy * dy <= 1.0;
                }};
}

Region Box(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The test accepts every pixel, so the bounds alone define this shape.
  return Region{x1, y1, x2, y2, [](int, int) { return true; }};
}

Region RoundedBox(int x1, int y1, int x2, int y2, double rx, double ry) {
  return Region{x1, y1, x2, y2, [=](int x, int y) {
                  // Distance into the corner zones, measured from the corner ellipses' centres.
                  const double left = x1 + rx, right = x2 - rx;
                  const double top = y1 + ry, bottom = y2 - ry;
                  // Zero between the corner zones, growing to 1 at the box edge. With rx 16 and x1
                  // 22, left is 38, so x = 22 gives 1; a corner pixel has 1 in both directions,
                  // sums to 2 and is left out.
                  const double dx = x < left ? (left - x) / rx : x > right ? (x - right) / rx : 0;
                  const double dy = y < top ? (top - y) / ry : y > bottom ? (y - bottom) / ry : 0;
                  return dx * dx + dy * dy <= 1.0;
                }};
}

Region Polygon(std::vector<Point> points) {
  // Needs at least one point, since the bounds start from the first.
  double min_x = points.front().x, max_x = min_x, min_y = points.front().y, max_y = min_y;
  for (const Point& p : points) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  return Region{static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y)),
                static_cast<int>(std::ceil(max_x)), static_cast<int>(std::ceil(max_y)),
                [points = std::move(points)](int x, int y) {
                  bool inside = false;
                  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const Point& a = points[i];
                    const Point& b = points[j];
                    // Counts edges crossed to the right of the pixel. The strict comparison on
                    // both ends counts a shared vertex once and skips horizontal edges, which
                    // would divide by zero.
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                      inside = !inside;
                    }
                  }
                  return inside;
                }};
}

Region Stroke(Point a, Point b, double half_width) {
  return Region{static_cast<int>(std::floor(std::min(a.x, b.x) - half_width)),
                static_cast<int>(std::floor(std::min(a.y, b.y) - half_width)),
                static_cast<int>(std::ceil(std::max(a.x, b.x) + half_width)),
                static_cast<int>(std::ceil(std::max(a.y, b.y) + half_width)), [=](int x, int y) {
                  const double vx = b.x - a.x, vy = b.y - a.y;
                  const double length2 = vx * vx + vy * vy;
                  double t = length2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / length2 : 0;
                  // Clamping to the segment gives round ends. From (0, 0) to (10, 0), pixel (12,
                  // 1) has t = 1.2, is measured from (10, 0), and its squared distance of 5 fits a
                  // half width of 2.8. A zero-length segment becomes a disc.
                  t = std::clamp(t, 0.0, 1.0);
                  const double dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
                  return dx * dx + dy * dy <= half_width * half_width;
                }};
}

Region Union(Region a, Region b) {
  const int x0 = std::min(a.x0, b.x0), y0 = std::min(a.y0, b.y0);
  const int x1 = std::max(a.x1, b.x1), y1 = std::max(a.y1, b.y1);
  return Region{
      x0, y0, x1, y1, [a = std::move(a), b = std::move(b)](int x, int y) {
        // The joint box also covers pixels outside both parts, so each part's own box is checked;
        // otherwise two distant Boxes would also fill the gap between them.
        const bool in_a = x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1 && a.contains(x, y);
        return in_a || (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && b.contains(x, y));
      }};
}

Region Subtract(Region a, Region b) {
  const int x0 = a.x0, y0 = a.y0, x1 = a.x1, y1 = a.y1;
  return Region{x0, y0, x1, y1, [a = std::move(a), b = std::move(b)](int x, int y) {
                  if (!a.contains(x, y)) return false;
                  return !(x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && b.contains(x, y));
                }};
}

Region Intersect(Region a, Region b) {
  const int x0 = std::max(a.x0, b.x0), y0 = std::max(a.y0, b.y0);
  // Pixels in the overlap are within both boxes, so the test needs no further bounds check.
  // Disjoint boxes give x0 > x1 or y0 > y1, and loops over them do nothing.
  const int x1 = std::min(a.x1, b.x1), y1 = std::min(a.y1, b.y1);
  return Region{x0, y0, x1, y1, [a = std::move(a), b = std::move(b)](int x, int y) {
                  return a.contains(x, y) && b.contains(x, y);
                }};
}

Region Shift(Region r, int dx, int dy) {
  const int x0 = r.x0 + dx, y0 = r.y0 + dy, x1 = r.x1 + dx, y1 = r.y1 + dy;
  return Region{x0, y0, x1, y1,
                [r = std::move(r), dx, dy](int x, int y) { return r.contains(x - dx, y - dy); }};
}

Canvas::Canvas(int width, int height, int colour)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height, static_cast<std::uint8_t>(colour)) {}

int Canvas::Get(int x, int y) const {
  if (!Inside(x, y)) return -1;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::Set(int x, int y, int colour) {
  if (!Inside(x, y)) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(colour & 15);
}

void Canvas::Fill(const Region& region, const Brush& brush) {
  for (int y = std::max(region.y0, 0); y <= std::min(region.y1, height_ - 1); ++y) {
    for (int x = std::max(region.x0, 0); x <= std::min(region.x1, width_ - 1); ++x) {
      // The brush gets canvas coordinates, not shape-relative ones, so dither patterns line up
      // across neighbouring shapes.
      if (region.contains(x, y)) Set(x, y, brush(x, y));
    }
  }
}

void Canvas::Outline(const Region& region, int colour, bool thick) {
  // Neighbours can fall outside the box, where the region's own test may still say yes. Canvas
  // borders do not count as edges, so a shape running off the canvas is left open there.
  auto in = [&region](int x, int y) {
    return x >= region.x0 && x <= region.x1 && y >= region.y0 && y <= region.y1 &&
           region.contains(x, y);
  };
  for (int y = region.y0; y <= region.y1; ++y) {
    for (int x = region.x0; x <= region.x1; ++x) {
      if (!in(x, y)) continue;
      bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
      if (thick && !edge) {
        edge = !in(x - 1, y - 1) || !in(x + 1, y - 1) || !in(x - 1, y + 1) || !in(x + 1, y + 1);
      }
      if (edge) Set(x, y, colour);
    }
  }
}

void Canvas::FillOutlined(const Region& region, const Brush& brush, int outline_colour) {
  // The outline lies on the region's own pixels, so it must come after the fill.
  Fill(region, brush);
  Outline(region, outline_colour);
}

void Canvas::Line(int x1, int y1, int x2, int y2, int colour) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Set(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Bresenham stepping with one error term for both axes; both tests use the same e2, so a step
    // can be diagonal. From (0, 0) to (3, 1) it paints (0, 0), (1, 0), (2, 1), (3, 1).
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

void Canvas::FloodFill(int x, int y, int colour) {
  const int old = Get(x, y);
  // Painting a colour over itself would leave pixels still matching old, and the loop would never
  // end.
  if (old < 0 || old == (colour & 15)) return;
  std::vector<std::pair<int, int>> pending{{x, y}};
  while (!pending.empty()) {
    const auto [px, py] = pending.back();
    pending.pop_back();
    // A pixel can be queued several times; once repainted it no longer matches. Off-canvas
    // neighbours read as -1 and stop here too.
    if (Get(px, py) != old) continue;
    Set(px, py, colour);
    pending.insert(pending.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
}

void Canvas::Draw(const platform::Picture& picture, int x, int y, int transparent) {
  for (int py = 0; py < picture.height; ++py) {
    for (int px = 0; px < picture.width; ++px) {
      const int colour = picture.At(px, py);
      if (colour != transparent) Set(x + px, y + py, colour);
    }
  }
}

platform::Picture Canvas::Cut(int x, int y, int width, int height) const {
  platform::Picture picture{width, height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int py = y; py < y + height; ++py) {
    for (int px = x; px < x + width; ++px) {
      // Parts of the rectangle off the canvas become colour 0, so the picture keeps its requested
      // size.
      picture.pixels.push_back(static_cast<std::uint8_t>(std::max(Get(px, py), 0)));
    }
  }
  return picture;
}

}  // namespace art
