// The face pictures of the player panel: cartoon heads, outlined in black and shaded with
// dithered EGA colours, each on its own backdrop. Pixels are taller than wide (about 1.37 : 1),
// so round things are drawn as ellipses with a shorter vertical radius.
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr double kAspect = 1.37;  // pixel height : width on a 4:3 screen of 640 x 350
constexpr double kMidX = (kFaceWidth - 1) / 2.0;

// A circle as it looks round on screen.
Region Round(double cx, double cy, double r) {
  return Ellipse(cx, cy, r, r / kAspect);
}

Region Mirror(const Region& r) {
  return Region{kFaceWidth - 1 - r.x1, r.y0, kFaceWidth - 1 - r.x0, r.y1,
                [r](int x, int y) { return r.contains(kFaceWidth - 1 - x, y); }};
}

// Skin: brown in the shadows, light red, and peach (light red dithered with yellow) where lit.
const std::vector<int> kSkin = {kBrown, kLightRed, kYellow};
constexpr double kSkinAmbient = 0.35;
Brush Skin(double cx, double cy, double rx, double ry) {
  return Shaded(cx, cy, rx, ry, kSkin, kSkinAmbient);
}

void Stars(Canvas& c, std::initializer_list<Point> points, int colour) {
  for (const Point& p : points) {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    c.Set(x, y, colour);
    c.Set(x - 1, y, kLightGrey);
    c.Set(x + 1, y, kLightGrey);
    c.Set(x, y - 1, kLightGrey);
    c.Set(x, y + 1, kLightGrey);
  }
}

// An eye: white ball, coloured iris, black pupil, a glint.
void Eye(Canvas& c, double cx, double cy, double r, int iris, double look_x = 0) {
  c.FillOutlined(Round(cx, cy, r), Solid(kWhite), kBlack);
  c.Fill(Round(cx + look_x, cy + 0.5, r * 0.55), iris);
  c.Fill(Round(cx + look_x, cy + 0.5, r * 0.28), kBlack);
  c.Set(static_cast<int>(cx + look_x - r * 0.25), static_cast<int>(cy - r * 0.2), kWhite);
}

void Robot(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(0, 63, {kBlack, kBlue, kBlue}));
  // Neck and shoulders.
  c.FillOutlined(Box(34, 52, 53, 63), Shaded(kMidX, 57, 12, 1e6, {kDarkGrey, kLightGrey}), kBlack);
  for (int y = 54; y < 64; y += 3) c.Line(35, y, 52, y, kDarkGrey);
  c.FillOutlined(RoundedBox(8, 58, 79, 70, 8, 6),
                 Shaded(kMidX, 70, 40, 14, {kDarkGrey, kLightGrey, kWhite}), kBlack);
  // Antenna with a glowing bulb.
  c.Fill(Box(43, 3, 44, 12), kLightGrey);
  c.Line(45, 4, 45, 12, kDarkGrey);
  c.FillOutlined(Round(kMidX, 4, 4), Shaded(42.5, 3, 4, 3, {kRed, kLightRed, kWhite}), kBlack);
  // Ear bolts.
  for (const Region& ear : {Box(11, 24, 19, 40), Mirror(Box(11, 24, 19, 40))}) {
    c.FillOutlined(ear, Shaded(15, 32, 6, 10, {kDarkGrey, kLightGrey, kWhite}), kBlack);
  }
  c.Fill(Box(8, 30, 11, 34), kDarkGrey);
  c.Fill(Box(76, 30, 79, 34), kDarkGrey);
  // The head: a steel box.
  const Region head = RoundedBox(18, 11, 69, 55, 6, 5);
  c.Fill(head, Shaded(kMidX - 4, 28, 36, 30, {kDarkGrey, kLightGrey, kLightGrey, kWhite}));
  c.Outline(head, kBlack);
  c.Line(20, 12, 66, 12, kWhite);
  c.Line(19, 13, 19, 52, kWhite);
  c.Line(68, 14, 68, 53, kDarkGrey);
  c.Line(21, 54, 67, 54, kDarkGrey);
  // Rivets.
  for (const Point& p : std::initializer_list<Point>{{23, 16}, {64, 16}, {23, 50}, {64, 50}}) {
    c.Set(static_cast<int>(p.x), static_cast<int>(p.y), kWhite);
    c.Set(static_cast<int>(p.x) + 1, static_cast<int>(p.y) + 1, kDarkGrey);
  }
  // Glowing eyes in dark sockets.
  for (double x : {32.0, 55.0}) {
    c.FillOutlined(Round(x, 27, 8), Solid(kDarkGrey), kBlack);
    c.Fill(Round(x, 27, 5.5), Shaded(x - 1, 26, 6, 4.5, {kCyan, kLightCyan, kWhite}));
    c.Fill(Round(x, 27, 2), kWhite);
  }
  // A speaker grille for a mouth.
  c.FillOutlined(RoundedBox(29, 40, 58, 49, 3, 2), Solid(kBlack), kDarkGrey);
  for (int x = 32; x <= 56; x += 4) c.Line(x, 42, x, 47, kLightGreen);
  c.Line(31, 44, 57, 44, kGreen);
}

void Owl(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(0, 63, {kBlack, kBlue, kBlue}));
  c.Fill(Subtract(Round(79, 10, 6.5), Round(82, 8.5, 5)),
         Shaded(77, 8, 7, 5, {kBrown, kYellow, kWhite}));
  Stars(c, {{10, 8}, {24, 4}, {60, 6}, {5, 30}}, kWhite);
  // A branch to sit on.
  c.FillOutlined(RoundedBox(0, 56, 87, 63, 3, 2), VerticalRamp(56, 63, {kBrown, kBrown, kRed}),
                 kBlack);
  // Body and head in one.
  const Region tufts =
      Union(Polygon({{16, 4}, {32, 16}, {18, 22}}), Mirror(Polygon({{16, 4}, {32, 16}, {18, 22}})));
  const Region body = Union(Ellipse(kMidX, 36, 28, 24), tufts);
  c.Fill(body, Shaded(kMidX - 6, 28, 34, 30, {kBlack, kBrown, kBrown, kYellow}));
  c.Outline(body, kBlack);
  // Breast feathers: rows of small arcs.
  for (int row = 0; row < 3; ++row) {
    for (int i = -2; i <= 2; ++i) {
      const int x = static_cast<int>(kMidX) + i * 7 + (row % 2) * 3;
      const int y = 46 + row * 4;
      c.Line(x - 2, y, x, y + 1, kBlack);
      c.Line(x, y + 1, x + 2, y, kBlack);
    }
  }
  // The facial discs around the eyes.
  for (double x : {30.0, 57.0}) {
    c.FillOutlined(Round(x, 28, 14), Shaded(x - 3, 25, 14, 11, {kBrown, kYellow, kWhite}), kBrown);
  }
  Eye(c, 31, 28, 9, kYellow, 1);
  Eye(c, 56, 28, 9, kYellow, -1);
  // The beak.
  c.FillOutlined(Polygon({{kMidX - 4, 33}, {kMidX + 4, 33}, {kMidX, 44}}),
                 VerticalRamp(33, 44, {kYellow, kBrown}), kBlack);
  // Talons on the branch.
  for (double x : {31.0, 52.0}) {
    for (int t = -1; t <= 1; ++t)
      c.Fill(Box(static_cast<int>(x) + 3 * t, 55, static_cast<int>(x) + 3 * t + 1, 58), kYellow);
  }
}

void Knight(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(0, 63, {kBlue, kBlue, kBlack}));
  // A banner with a yellow chevron behind the helm.
  c.Fill(Polygon({{0, 30}, {kMidX, 6}, {87, 30}, {87, 40}, {kMidX, 16}, {0, 40}}),
         Dither(kBlue, kYellow, 9));
  // Shoulder plates.
  c.FillOutlined(RoundedBox(6, 54, 81, 70, 10, 7),
                 Shaded(kMidX - 10, 56, 44, 14, {kDarkGrey, kLightGrey, kWhite}), kBlack);
  // The great helm.
  const Region helm = Union(Ellipse(kMidX, 26, 24, 18), Box(20, 26, 67, 56));
  c.Fill(helm, Shaded(kMidX - 8, 22, 34, 40, {kDarkGrey, kLightGrey, kLightGrey, kWhite}));
  c.Outline(helm, kBlack);
  // The plume: a curling feather from the crest, falling back to the right.
  const Region plume = Polygon({{42, 10},
                                {46, 2},
                                {56, 0},
                                {68, 1},
                                {78, 6},
                                {84, 14},
                                {85, 24},
                                {80, 18},
                                {72, 11},
                                {62, 8},
                                {52, 9},
                                {47, 12}});
  c.FillOutlined(plume, Shaded(60, 3, 26, 12, {kRed, kLightRed, kWhite}), kBlack);
  for (int i = 0; i < 5; ++i) c.Line(54 + 6 * i, 1 + i, 52 + 6 * i + i, 8 + i, kRed);
  // Brass crest down the middle.
  c.Fill(Box(42, 9, 45, 54), VerticalRamp(8, 54, {kYellow, kYellow, kBrown}));
  c.Line(42, 9, 42, 54, kBlack);
  c.Line(45, 9, 45, 54, kBlack);
  // Eye slit, dark with two glints.
  c.FillOutlined(RoundedBox(22, 27, 65, 32, 2, 1), Solid(kBlack), kDarkGrey);
  c.Fill(Box(42, 27, 45, 32), kBrown);
  c.Set(31, 29, kLightCyan);
  c.Set(56, 29, kLightCyan);
  // Breathing holes.
  for (int y = 39; y <= 49; y += 5) {
    for (int x = 28; x <= 60; x += 6) {
      if (x > 38 && x < 48) continue;
      c.Fill(Box(x, y, x + 1, y + 1), kBlack);
    }
  }
  // Rivets along the brow and chin.
  for (int x = 24; x <= 64; x += 8) {
    if (x > 38 && x < 48) continue;
    c.Set(x, 23, kWhite);
    c.Set(x, 53, kWhite);
  }
}

void Wizard(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1),
         VerticalRamp(0, 63, {kBlack, kBlue, kMagenta}));
  Stars(c, {{8, 6}, {80, 10}, {10, 38}, {80, 40}, {72, 26}}, kYellow);
  // Robe.
  c.FillOutlined(RoundedBox(8, 54, 79, 72, 12, 8),
                 Shaded(kMidX - 8, 58, 44, 16, {kBlue, kLightBlue, kLightCyan}), kBlack);
  // Face.
  const Region face = Ellipse(kMidX, 29, 16, 13);
  c.FillOutlined(face, Skin(kMidX - 5, 25, 20, 17), kBlack);
  // Beard: a white cloud hanging to a point.
  const Region beard =
      Union(Union(Ellipse(kMidX, 41, 17, 8), Polygon({{27, 40}, {60, 40}, {kMidX, 62}})),
            Union(Ellipse(29, 36, 6, 5), Mirror(Ellipse(29, 36, 6, 5))));
  c.Fill(beard, Shaded(kMidX - 6, 40, 20, 20, {kLightGrey, kLightGrey, kWhite, kWhite}, 0.3));
  c.Outline(beard, kBlack);
  for (int i = 0; i < 4; ++i)
    c.Line(36 + 5 * i, 45 + (i % 2) * 2, 40 + 2 * i, 55 - (i % 2) * 3, kLightGrey);
  // Moustache and mouth.
  c.Fill(Box(41, 38, 46, 40), kRed);
  c.FillOutlined(Union(Ellipse(37, 36, 7, 2.5), Ellipse(50, 36, 7, 2.5)), Solid(kWhite), kBlack);
  // Nose, eyes and bushy brows.
  c.FillOutlined(Round(kMidX, 31, 3.5), Skin(kMidX - 1, 30, 4, 3), kBrown);
  Eye(c, 37, 26, 4, kBlue, 0.5);
  Eye(c, 50, 26, 4, kBlue, -0.5);
  const Region brow = Polygon({{30, 22}, {40, 20}, {42, 23}, {32, 24}});
  c.FillOutlined(brow, Solid(kWhite), kBlack);
  c.FillOutlined(Mirror(brow), Solid(kWhite), kBlack);
  // The hat: a tall cone with a wide brim, a star and a moon.
  const Region cone = Polygon({{26, 17}, {61, 17}, {55, 7}, {63, 0}, {41, 2}});
  c.FillOutlined(cone, Shaded(36, 6, 30, 14, {kMagenta, kMagenta, kLightMagenta, kWhite}, 0.2),
                 kBlack);
  const Region brim = Ellipse(kMidX, 17, 28, 3.5);
  c.FillOutlined(brim, Shaded(kMidX - 8, 15, 32, 5, {kMagenta, kLightMagenta, kWhite}, 0.2),
                 kBlack);
  c.Fill(
      Polygon({{44, 4}, {45.5, 8}, {49, 9}, {45.5, 10}, {44, 14}, {42.5, 10}, {39, 9}, {42.5, 8}}),
      kYellow);
  c.Fill(Subtract(Round(54, 10, 3.5), Round(55.5, 9, 3)), kYellow);
}

void Pirate(Canvas& c) {
  // Sky over the sea.
  c.Fill(Box(0, 0, kFaceWidth - 1, 40), VerticalRamp(0, 40, {kLightCyan, kCyan}));
  c.Fill(Box(0, 41, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(41, 63, {kLightBlue, kBlue}));
  c.Fill(Round(12, 10, 6), Shaded(11, 9, 6, 5, {kYellow, kWhite}));
  // Coat with a gold-edged collar.
  c.FillOutlined(RoundedBox(6, 52, 81, 72, 12, 8),
                 Shaded(kMidX - 8, 56, 44, 14, {kBlack, kRed, kRed, kLightRed}), kBlack);
  c.Line(30, 52, static_cast<int>(kMidX), 63, kYellow);
  c.Line(57, 52, static_cast<int>(kMidX + 1), 63, kYellow);
  // Head.
  const Region head = Ellipse(kMidX, 32, 21, 20);
  c.Fill(head, Skin(kMidX - 7, 26, 24, 24));
  // Stubble on the jaw.
  c.Fill(Intersect(head, Box(20, 40, 67, 56)), Dither(kLightRed, kBrown, 7));
  c.Outline(head, kBlack);
  // The bandana with white spots and its knot at the side.
  const Region bandana = Intersect(Ellipse(kMidX, 28, 23, 21), Box(0, 0, 87, 22));
  c.Fill(bandana, Shaded(kMidX - 6, 12, 26, 14, {kRed, kRed, kLightRed}));
  c.Outline(bandana, kBlack);
  for (const Point& p :
       std::initializer_list<Point>{{30, 14}, {40, 11}, {52, 12}, {60, 17}, {35, 19}, {48, 18}}) {
    c.Fill(Round(p.x, p.y, 1.6), kWhite);
  }
  c.FillOutlined(Polygon({{64, 16}, {80, 10}, {77, 20}}), Solid(kRed), kBlack);
  c.FillOutlined(Polygon({{64, 18}, {82, 26}, {72, 28}}), Solid(kLightRed), kBlack);
  // Eye patch and its strap; the other eye squints.
  c.Line(22, 20, 62, 31, kBlack);
  c.Line(22, 21, 62, 32, kBlack);
  c.FillOutlined(Ellipse(53, 30, 7, 5), Solid(kBlack), kBlack);
  c.Set(51, 28, kDarkGrey);
  c.FillOutlined(Ellipse(34, 30, 5, 3), Solid(kWhite), kBlack);
  c.Fill(Round(35, 30, 2.2), kBlack);
  c.Line(28, 25, 39, 24, kBlack);
  // Nose and a wide grin with a gold tooth.
  c.FillOutlined(Ellipse(kMidX + 1, 36, 4, 3), Skin(kMidX, 35, 4, 3), kBrown);
  const Region grin = Intersect(Ellipse(kMidX, 42, 12, 7), Box(0, 43, 87, 63));
  c.FillOutlined(grin, Solid(kWhite), kBlack);
  c.Line(32, 43, 55, 43, kBlack);
  for (int x = 36; x <= 52; x += 4) c.Line(x, 44, x, 47, kLightGrey);
  c.Fill(Box(45, 44, 47, 46), kYellow);
  // Gold earring.
  c.Outline(Round(21, 42, 3.5), kYellow, true);
}

void Cat(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(0, 63, {kGreen, kGreen, kBlack}));
  // Ears, with pink inside.
  const Region ear = Polygon({{12, 2}, {36, 14}, {18, 30}});
  for (const Region& e : {ear, Mirror(ear)}) {
    c.FillOutlined(e, Shaded(22, 14, 14, 14, {kBrown, kBrown, kYellow}), kBlack);
  }
  const Region inner_ear = Polygon({{16, 8}, {30, 15}, {20, 24}});
  c.Fill(inner_ear, Dither(kLightMagenta, kLightRed, 6));
  c.Fill(Mirror(inner_ear), Dither(kLightMagenta, kLightRed, 6));
  // The head, wider at the cheeks.
  const Region head = Union(Ellipse(kMidX, 32, 28, 20), Ellipse(kMidX, 42, 33, 14));
  c.Fill(head, Shaded(kMidX - 8, 26, 36, 30, {kBrown, kBrown, kYellow, kYellow}));
  c.Outline(head, kBlack);
  // Tabby stripes on the brow.
  for (int i = -1; i <= 1; ++i) {
    const double x = kMidX + i * 7;
    c.Fill(Polygon({{x - 2, 13}, {x + 2, 13}, {x + 0.5, 22}}), kBrown);
  }
  c.Fill(Polygon({{11, 36}, {19, 37}, {11, 39}}), kBrown);
  c.Fill(Mirror(Polygon({{11, 36}, {19, 37}, {11, 39}})), kBrown);
  // Pale muzzle.
  const Region muzzle = Union(Ellipse(kMidX - 6, 44, 9, 6), Ellipse(kMidX + 6, 44, 9, 6));
  c.Fill(muzzle, Shaded(kMidX - 4, 42, 14, 8, {kLightGrey, kWhite}));
  // Green eyes with slit pupils.
  for (double x : {30.0, 57.0}) {
    const Region eye = Ellipse(x, 30, 7, 5);
    c.Fill(eye, Shaded(x - 2, 29, 7, 5, {kGreen, kLightGreen, kYellow}));
    c.Outline(eye, kBlack);
    c.Fill(Ellipse(x, 30, 1.5, 4), kBlack);
    c.Set(static_cast<int>(x) - 3, 28, kWhite);
  }
  // Nose and mouth.
  c.FillOutlined(Polygon({{kMidX - 4, 38}, {kMidX + 4, 38}, {kMidX, 42}}), Solid(kLightMagenta),
                 kBlack);
  c.Line(44, 42, 44, 45, kBlack);
  c.Line(43, 42, 43, 45, kBlack);
  c.Line(43, 45, 38, 48, kBlack);
  c.Line(44, 45, 49, 48, kBlack);
  // Whiskers.
  for (int i = 0; i < 3; ++i) {
    c.Line(30, 44 + i * 2, 4, 40 + i * 5, kWhite);
    c.Line(57, 44 + i * 2, 83, 40 + i * 5, kWhite);
  }
}

// Head and shoulders as a plain silhouette.
Region Bust() {
  return Union(Ellipse(kMidX, 28, 17, 15), RoundedBox(10, 47, 77, 80, 18, 12));
}

void EmptySlot(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), kBlack);
  // A dim shape where a player would be, behind a dashed frame.
  c.Fill(Bust(), Dither(kBlack, kDarkGrey, 6));
  for (int x = 2; x < kFaceWidth - 2; x += 6) {
    c.Line(x, 2, x + 2, 2, kDarkGrey);
    c.Line(x, kFaceHeight - 3, x + 2, kFaceHeight - 3, kDarkGrey);
  }
  for (int y = 2; y < kFaceHeight - 2; y += 5) {
    c.Line(2, y, 2, y + 1, kDarkGrey);
    c.Line(kFaceWidth - 3, y, kFaceWidth - 3, y + 1, kDarkGrey);
  }
}

void UnknownPlayer(Canvas& c) {
  c.Fill(Box(0, 0, kFaceWidth - 1, kFaceHeight - 1), VerticalRamp(0, 63, {kBlue, kBlack}));
  // A plain grey person in a blue shirt.
  c.FillOutlined(Box(36, 36, 51, 50), Shaded(kMidX - 4, 40, 10, 12, {kDarkGrey, kLightGrey}),
                 kBlack);
  const Region shoulders = RoundedBox(8, 46, 79, 80, 20, 12);
  c.FillOutlined(shoulders, Shaded(kMidX - 10, 52, 44, 16, {kBlue, kLightBlue, kLightCyan}),
                 kBlack);
  const Region head = Ellipse(kMidX, 25, 18, 13);
  c.FillOutlined(head, Shaded(kMidX - 6, 20, 20, 17, {kDarkGrey, kLightGrey, kLightGrey, kWhite}),
                 kBlack);
  // A big question mark over the face: a hook, a stem and a dot.
  const double cx = kMidX, cy = 16;
  const Region ring = Subtract(Ellipse(cx, cy, 11, 8.5), Ellipse(cx, cy, 5.5, 4));
  const Region hook = Subtract(ring, Box(0, static_cast<int>(cy), static_cast<int>(cx), 63));
  const Region stem =
      Union(Stroke({cx + 5, cy + 5}, {cx + 0.5, cy + 11}, 2.8), Box(41, 27, 46, 32));
  const Region mark = Union(hook, stem);
  const Region dot = Ellipse(cx, 38, 4, 3);
  for (const Region& part : {mark, dot}) {
    c.Fill(Shift(part, 2, 1), kBlack);
    c.Fill(part, VerticalRamp(part.y0, part.y1, {kWhite, kYellow, kYellow}));
    c.Outline(part, kBlack);
  }
}

}  // namespace

std::vector<FaceArt> Faces() {
  return {
      {"ROBOT", Robot},   {"OWL", Owl}, {"KNIGHT", Knight}, {"WIZARD", Wizard},
      {"PIRATE", Pirate}, {"CAT", Cat}, {"NPY", EmptySlot}, {"NPH", UnknownPlayer},
  };
}

}  // namespace art
