// The program's icon: a corner-to-corner four of light red on a piece of the blue board, drawn
// for each size the desktop asks for. Icons are shown on square pixels, so holes are circles.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "art.h"

namespace art {
namespace {

constexpr int kHoles = 4;  // holes across and down
// The smallest corner radius of the rounded squares the board's bevel is made of.
constexpr double kSharpCorner = 0.5;

// clang-format off
// The position shown, top row first: light red has just won on the rising diagonal ('R', the
// four that are lit), among earlier pieces of light red ('r') and yellow ('y'); '.' is a hole.
constexpr std::array<std::string_view, kHoles> kPosition = {
    "...R",
    "..Ry",
    ".Ryr",
    "Ryyy",
};
// clang-format on

// How one size is drawn. Hole centres lie `pitch` apart around the middle of the icon.
struct IconPlan {
  int size;
  int margin;          // transparent pixels around the board
  double corner;       // radius of the board's corners
  int rim;             // width of the raised rim around the hole panel; 0: a flat board
  double pitch;        // distance between neighbouring hole centres
  double offset;       // of the holes from the middle, down and right
  double hole_radius;  // outer radius of a hole's dark grey ring
  double ring;         // width of the ring; 0: a piece fills the whole hole
  double lip;          // offset of the lit lip below and right of a hole; 0: none
  double line_width;   // width of the white line through the four
  double line_edge;    // width of a black edge around the line; 0: none
};

// clang-format off
// Whole-pixel pitches keep the holes alike: centres on pixels for an odd pitch, between them for
// an even one. The smallest sizes leave out the rim, the rings and the lips. At 16 pixels the
// holes sit half a pixel off the middle: four 3-pixel holes 4 apart span 15 pixels, which leaves
// the board one pixel along the top and left.
constexpr std::array<IconPlan, 6> kPlans = {{
    // size margin corner rim pitch offset hole ring lip line edge
    {  16,  0,     1.5,   0,  4,    0.5,   1.5, 0,   0,  1,   0},
    {  32,  0,     3.5,   1,  7,    0,     2.5, 0,   0,  1,   0},
    {  48,  0,     5,     2,  10,   0,     4.2, 1,   1,  2,   0},
    {  64,  0,     7,     3,  13,   0,     5.5, 1,   1,  2,   1},
    { 128,  2,     13,    6,  28,   0,     12,  2,   1,  4,   1},
    { 256,  4,     26,    10, 56,   0,     24,  4,   2,  8,   2},
}};
// clang-format on

const IconPlan& PlanFor(int size) {
  for (const IconPlan& plan : kPlans) {
    if (plan.size == size) return plan;
  }
  throw std::invalid_argument("no icon is drawn at " + std::to_string(size) + " pixels");
}

// The centre of hole `index` (0..kHoles-1) along either axis.
double HoleCentre(const IconPlan& plan, int index) {
  return (plan.size - 1) / 2.0 + plan.offset + (index - (kHoles - 1) / 2.0) * plan.pitch;
}

// How deep (x, y) lies in the rounded square from `first` to `last` (on both axes) with corners
// of radius `corner`: 0 on its outermost pixels, 1 on the next ring in, up to `limit`; -1
// outside.
int Depth(int x, int y, int first, int last, double corner, int limit) {
  int depth = -1;
  for (int k = 0; k <= limit; ++k) {
    const int a = first + k, b = last - k;
    if (x < a || y < a || x > b || y > b) break;
    const double r = std::max(corner - k, kSharpCorner);
    if (!RoundedBox(a, a, b, b, r, r).contains(x, y)) break;
    depth = k;
  }
  return depth;
}

// Whether (x, y) is nearer to the top or left edge of the square than to the bottom or right.
bool OnUpperLeftSide(int x, int y, int first, int last) {
  return std::min(x, y) - first <= last - std::max(x, y);
}

void DrawBoard(Canvas& canvas, const IconPlan& plan) {
  const int first = plan.margin, last = plan.size - 1 - plan.margin;
  const Region outer = RoundedBox(first, first, last, last, plan.corner, plan.corner);
  if (plan.rim == 0) {
    canvas.Fill(outer, kBlue);
    return;
  }
  // As on the board screen: a raised rim, outlined in black, lit along the top and left and in
  // shade along the bottom and right; inside it the hole panel a step lower, its shadow along
  // the top and left, its lit edge along the bottom and right and a faint gloss across the top.
  const int line = std::max(1, plan.rim / 6);  // the rim's white and light blue lines
  const int shade = std::max(1, plan.rim / 2);
  const int gloss = plan.rim / 3;
  const int panel_top = first + plan.rim;
  const Brush rim_lit = Dither(kBlue, kLightBlue, 8), rim_shade = Dither(kBlue, kBlack, 10);
  const Brush panel_gloss = Dither(kBlue, kLightBlue, 3);
  canvas.Fill(outer, [&](int x, int y) {
    const int depth = Depth(x, y, first, last, plan.corner, plan.rim + 2);
    const bool upper_left = OnUpperLeftSide(x, y, first, last);
    if (depth == 0) return static_cast<int>(kBlack);
    if (depth < plan.rim) {
      if (!upper_left) return depth <= shade ? rim_shade(x, y) : kBlue;
      if (depth <= line) return static_cast<int>(kWhite);
      if (depth <= 2 * line) return static_cast<int>(kLightBlue);
      return depth < plan.rim - line ? rim_lit(x, y) : kBlue;
    }
    const int step = depth - plan.rim;
    if (step == 0) return static_cast<int>(upper_left ? kBlack : kLightBlue);
    if (step == 1 && gloss > 0 && upper_left) return static_cast<int>(kDarkGrey);
    return y < panel_top + 2 + gloss ? panel_gloss(x, y) : kBlue;
  });
}

// A hole as the board screen draws it, filled with `colour` (black when empty) inside its ring:
// a lit lip below and right of it, a black edge above and left where it has a ring.
void DrawHole(Canvas& canvas, const IconPlan& plan, double cx, double cy, int colour) {
  const double r = plan.hole_radius;
  if (plan.lip > 0) {
    const double lip_r = r + plan.lip / 2;
    canvas.Fill(Ellipse(cx + plan.lip, cy + plan.lip, lip_r, lip_r), kLightBlue);
    if (plan.ring > 0) {
      canvas.Fill(Ellipse(cx - plan.lip / 2, cy - plan.lip / 2, lip_r, lip_r), kBlack);
    }
  }
  if (plan.ring > 0) {
    canvas.Fill(Ellipse(cx, cy, r, r), kDarkGrey);
    canvas.Fill(Ellipse(cx, cy, r - plan.ring, r - plan.ring), colour);
  } else {
    canvas.Fill(Ellipse(cx, cy, r, r), colour);
  }
}

int PieceColour(char piece) {
  switch (piece) {
    case 'R':
    case 'r':
      return kLightRed;
    case 'y':
      return kYellow;
    default:
      return kBlack;
  }
}

// The centre of the lowest and of the highest of the four.
std::pair<Point, Point> EndsOfTheFour(const IconPlan& plan) {
  std::vector<Point> four;  // from the top row down
  for (int row = 0; row < kHoles; ++row) {
    for (int column = 0; column < kHoles; ++column) {
      if (kPosition[row][column] == 'R')
        four.push_back({HoleCentre(plan, column), HoleCentre(plan, row)});
    }
  }
  return {four.back(), four.front()};
}

// A white line through the centres of the four, so the win shows at a glance.
void DrawWinLine(Canvas& canvas, const IconPlan& plan) {
  const auto [from, to] = EndsOfTheFour(plan);
  const double half = plan.line_width / 2;
  if (plan.line_edge > 0) canvas.Fill(Stroke(from, to, half + plan.line_edge), kBlack);
  canvas.Fill(Stroke(from, to, half), kWhite);
}

// Every size of kIconSizes has a plan, and only those.
constexpr bool PlansMatchSizes() {
  if (kPlans.size() != kIconSizes.size()) return false;
  for (std::size_t i = 0; i < kPlans.size(); ++i) {
    if (kPlans[i].size != kIconSizes[i]) return false;
  }
  return true;
}
static_assert(PlansMatchSizes());

}  // namespace

Canvas DrawIcon(int size) {
  const IconPlan& plan = PlanFor(size);
  Canvas canvas(size, size, platform::kIconTransparent);
  DrawBoard(canvas, plan);
  for (int row = 0; row < kHoles; ++row) {
    for (int column = 0; column < kHoles; ++column) {
      DrawHole(canvas, plan, HoleCentre(plan, column), HoleCentre(plan, row),
               PieceColour(kPosition[row][column]));
    }
  }
  DrawWinLine(canvas, plan);
  // Nothing outside the board's rounded corners, even where a piece reaches into one.
  const int last = size - 1 - plan.margin;
  const Region board = RoundedBox(plan.margin, plan.margin, last, last, plan.corner, plan.corner);
  canvas.Fill(Subtract(Box(0, 0, size - 1, size - 1), board), platform::kIconTransparent);
  return canvas;
}

}  // namespace art
