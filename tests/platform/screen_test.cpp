/*
 * Checks the drawing and text services that act on one shared Screen(): two 640 by 350 pages of
 * colour numbers, a cursor, a text colour and a counter of changes. A test calls the services,
 * then reads page 0 back pixel by pixel; text is compared with the font's own glyph bits. Since
 * state carries over from call to call, tests that draw several cases use SetGraphicsMode between
 * them to start again from black.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "support/game_test.h"

namespace {

using platform::kCellHeight;
using platform::kCellWidth;
using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::Screen;

std::uint8_t At(int x, int y) {
  return Screen().Pixel(x, y);
}

// Number of page-0 pixels of the colour inside the rectangle (inclusive).
int CountColour(int colour, int x1 = 0, int y1 = 0, int x2 = kScreenWidth - 1,
                int y2 = kScreenHeight - 1) {
  int count = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) count += At(x, y) == colour;
  }
  return count;
}

// "" when the text cell holds the character in the colour on colour 0, else where it differs.
std::string CellDiff(int row, int column, unsigned char code, int colour) {
  const platform::Glyph8x14& glyph = platform::Font8x14()[code];
  for (int dy = 0; dy < kCellHeight; ++dy) {
    for (int dx = 0; dx < kCellWidth; ++dx) {
      // Each glyph byte is one pixel row with the leftmost pixel in bit 7, so 0xF0 colours the
      // left four of the eight.
      const int want = ((glyph[dy] >> (7 - dx)) & 1) ? colour : 0;
      // Rows and columns count from 1: cell 2,3 has its top left pixel at x 16, y 14.
      const int x = (column - 1) * kCellWidth + dx;
      const int y = (row - 1) * kCellHeight + dy;
      if (At(x, y) != want) {
        return "cell " + std::to_string(row) + "," + std::to_string(column) + " pixel (" +
               std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(At(x, y)) +
               ", expected " + std::to_string(want);
      }
    }
  }
  return "";
}

// Returns the first difference found. The text is not wrapped, so it has to end by column 80.
std::string RowDiff(int row, int column, std::string_view text, int colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string diff =
        CellDiff(row, column + static_cast<int>(i), static_cast<unsigned char>(text[i]), colour);
    if (!diff.empty()) return diff;
  }
  return "";
}

// The screen starts as at power-on: both pages black, the cursor home, text colour 15.
using ScreenTest = test_support::GameTest;

TEST_F(ScreenTest, GraphicsModeClearsBothPagesAndHomesTheCursor) {
  // Each part of the state is first moved off its starting value, so that the reset shows in the
  // checks.
  Screen().pages[1].fill(9);
  DrawLine(0, 0, 639, 349, 5, LineKind::FilledBox);
  MoveCursor(7, 7);
  SetTextColour(3);
  SetGraphicsMode();
  EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight);
  EXPECT_TRUE(std::all_of(Screen().pages[1].begin(), Screen().pages[1].end(),
                          [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ(Screen().cursor_row, 1);
  EXPECT_EQ(Screen().cursor_column, 1);
  EXPECT_EQ(Screen().text_colour, 15);

  DrawLine(0, 0, 639, 349, 5, LineKind::FilledBox);
  MoveCursor(7, 7);
  ClearScreen();
  EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight);
  EXPECT_EQ(Screen().cursor_row, 1);
  EXPECT_EQ(Screen().cursor_column, 1);
}

TEST_F(ScreenTest, TextOverAPictureBlanksWholeCells) {
  DrawLine(0, 0, 639, 349, 4, LineKind::FilledBox);
  MoveCursor(2, 3);
  SetTextColour(14, 0);
  PrintText("A\xDB\xB0 ", false);
  EXPECT_EQ(RowDiff(2, 3, "A\xDB\xB0 ", 14), "");
  // The cells around keep the picture.
  EXPECT_EQ(CountColour(4, 0, 0, 639, 13), 640 * 14);
  // Four cells from column 3 cover x 16 to 47, and row 2 covers y 14 to 27. These two strips are
  // the rest of that row.
  EXPECT_EQ(CountColour(4, 0, 14, 15, 27), 16 * 14);
  EXPECT_EQ(CountColour(4, 48, 14, 639, 27), (640 - 48) * 14);
  EXPECT_EQ(Screen().cursor_row, 2);
  EXPECT_EQ(Screen().cursor_column, 7);
}

TEST_F(ScreenTest, EveryCharacterHasAGlyph) {
  const auto& font = platform::Font8x14();
  const auto blank = [](const platform::Glyph8x14& g) {
    return std::all_of(g.begin(), g.end(), [](std::uint8_t r) { return r == 0; });
  };
  for (int code = 1; code < 256; ++code) {
    if (code == ' ' || code == 255) continue;  // the two blanks of code page 437
    EXPECT_FALSE(blank(font[code])) << "character " << code;
  }
  EXPECT_TRUE(blank(font[0]));
  EXPECT_TRUE(blank(font[' ']));
  EXPECT_TRUE(std::all_of(font[219].begin(), font[219].end(),
                          [](std::uint8_t r) { return r == 0xFF; }));  // full block
}

struct CursorCase {
  const char* name;
  int row, column;
  std::string text;
  bool line_break;
  int end_row, end_column;
  int last_row, last_column;  // where the last character was drawn
};

class CursorTest : public ScreenTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, CursorAdvancesWrapsAndStaysOnTheScreen) {
  const CursorCase& c = GetParam();
  MoveCursor(c.row, c.column);
  PrintText(c.text, c.line_break);
  EXPECT_EQ(Screen().cursor_row, c.end_row);
  EXPECT_EQ(Screen().cursor_column, c.end_column);
  EXPECT_EQ(CellDiff(c.last_row, c.last_column, static_cast<unsigned char>(c.text.back()), 15), "");
  // Without pixels the cursor moves just as far.
  struct PixelsOff {
    // The destructor turns pixels on again however the test is left, an exception included.
    PixelsOff() { SetPixelsDrawn(false); }
    ~PixelsOff() { SetPixelsDrawn(true); }
  } off;
  MoveCursor(c.row, c.column);
  PrintText(c.text, c.line_break);
  EXPECT_EQ(Screen().cursor_row, c.end_row);
  EXPECT_EQ(Screen().cursor_column, c.end_column);
}

// Filling column 80 moves the cursor to the next row at once, and a line break right after it adds
// no second row: AB from 3,79 ends at 4,1. Row 25 is never left: A at 25,80 wraps the cursor to
// 25,1, B is drawn there and the cursor stops at 25,2. The long text of 200 characters fills 40
// cells of row 23 and 80 each of rows 24 and 25, which puts the Z at 25,80.
INSTANTIATE_TEST_SUITE_P(
    Screen, CursorTest,
    ::testing::Values(CursorCase{"StaysBehind", 3, 10, "AB", false, 3, 12, 3, 11},
                      CursorCase{"LineBreak", 3, 10, "AB", true, 4, 1, 3, 11},
                      CursorCase{"WrapsPastColumn80", 1, 79, "ABC", false, 2, 2, 2, 1},
                      CursorCase{"LastCellWraps", 1, 80, "A", false, 2, 1, 1, 80},
                      CursorCase{"LineBreakAfterColumn80", 3, 79, "AB", true, 4, 1, 3, 80},
                      CursorCase{"ClampsAtRow25", 25, 80, "AB", false, 25, 2, 25, 1},
                      CursorCase{"LongTextFillsRowsThenRow25", 23, 41, std::string(199, '.') + "Z",
                                 true, 25, 1, 25, 80},
                      CursorCase{"LineBreakOnRow25", 25, 5, "A", true, 25, 1, 25, 5},
                      CursorCase{"MoveOutsideIsClamped", 40, 99, "A", false, 25, 1, 25, 80}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct NumberCase {
  const char* picture;
  int n;
  const char* shown;
};

TEST_F(ScreenTest, PrintNumberUsingRightAlignsThenBreaksTheLine) {
  // Each # is one position and a minus sign takes one as well, so -12 just fits in ###. A number
  // too wide is shown whole behind a %, as 123 in ## gives %123.
  const NumberCase cases[] = {
      {"###", 5, "  5"},   {"###", 0, "  0"},   {"###", -12, "-12"},
      {"###", 999, "999"}, {"##", 123, "%123"}, {"#", -1, "%-1"},
  };
  for (const NumberCase& c : cases) {
    SetGraphicsMode();
    MoveCursor(5, 10);
    PrintNumberUsing(c.picture, c.n);
    EXPECT_EQ(RowDiff(5, 10, c.shown, 15), "") << c.picture << " " << c.n;
    // Columns 10 to 13 of row 5 are x 72 to 103 and y 56 to 69, room for the longest result of
    // four characters. Equal counts mean that no coloured pixel lies elsewhere.
    EXPECT_EQ(CountColour(15), CountColour(15, 72, 56, 103, 69)) << "outside the cells: " << c.n;
    EXPECT_EQ(Screen().cursor_row, 6);
    EXPECT_EQ(Screen().cursor_column, 1);
  }
}

TEST_F(ScreenTest, CopyPageSavesAndRestoresExactly) {
  // Sixteen stripes of 40 pixels fill the 640 columns, one for each colour from 0 to 15, so a
  // colour changed by the copy would show.
  for (int i = 0; i < 16; ++i) DrawLine(i * 40, 0, i * 40 + 39, 349, i, LineKind::FilledBox);
  MoveCursor(10, 10);
  PrintText("Saved picture", false);
  const platform::Page saved = Screen().pages[0];

  CopyPage(0, 1);
  DrawLine(0, 0, 639, 349, 3, LineKind::FilledBox);
  FloodFill(5, 5, 7, 9);
  EXPECT_EQ(Screen().pages[1], saved);  // drawing goes to page 0 only
  CopyPage(1, 0);
  EXPECT_EQ(Screen().pages[0], saved);
}

TEST_F(ScreenTest, GenerationCountsCallsThatChangePage0) {
  // Returns how far the counter moves during one call. A call counts once however many pixels it
  // changes, and a copy counts only when page 0 is its target.
  const auto step = [](auto&& call) {
    const std::uint64_t before = Screen().generation;
    call();
    return Screen().generation - before;
  };
  EXPECT_EQ(step([] { DrawLine(0, 0, 639, 349, 2, LineKind::FilledBox); }), 1u);
  EXPECT_EQ(step([] { PrintText("Hello", true); }), 1u);
  EXPECT_EQ(step([] { FloodFill(1, 1, 3, 9); }), 1u);
  EXPECT_EQ(step([] { DrawCircle(50, 50, 3, 4); }), 1u);
  EXPECT_EQ(step([] { CopyPage(1, 0); }), 1u);
  EXPECT_EQ(step([] { ClearScreen(); }), 1u);
  EXPECT_EQ(step([] { CopyPage(0, 1); }), 0u);
  EXPECT_EQ(step([] { MoveCursor(3, 3); }), 0u);
  EXPECT_EQ(step([] { SetTextColour(4); }), 0u);
}

// With pixels off, as the fuzz targets run, no service touches a pixel, but each still moves the
// cursor, counts the change and refuses what it refuses with pixels on.
TEST_F(ScreenTest, WithoutPixelsEveryServiceKeepsItsStateAndItsChecks) {
  struct PixelsOff {
    PixelsOff() { SetPixelsDrawn(false); }
    ~PixelsOff() { SetPixelsDrawn(true); }
  } off;
  // Makes the pages equal at the start, so comparing them later shows whether a service drew on
  // page 0.
  CopyPage(0, 1);
  const std::uint64_t before = Screen().generation;
  DrawLine(0, 0, 639, 349, 2, LineKind::FilledBox);
  DrawLine(0, 0, 639, 349, 3);
  DrawCircle(50, 50, 30, 4);
  FloodFill(1, 1, 5, 9);
  MoveCursor(3, 78);
  PrintText("Hello", true);
  ImageArray image(10);
  GetImage(0, 0, 3, 1, image, 0);
  EXPECT_EQ(image.words[0], 4);  // the width and height are stored; the pixels are black
  EXPECT_EQ(image.words[1], 2);
  PutImage(10, 10, image, 0);
  // Two DrawLine calls, DrawCircle, FloodFill, PrintText and PutImage count; MoveCursor and
  // GetImage do not.
  EXPECT_EQ(Screen().generation - before, 6u);
  EXPECT_EQ(Screen().cursor_row, 5);  // "Hello" wrapped after column 80, then the line break
  EXPECT_EQ(Screen().cursor_column, 1);
  EXPECT_EQ(Screen().pages[0], Screen().pages[1]);
  // An image 4 wide at x 638 would reach column 641, past the last column 639.
  EXPECT_THROW(PutImage(638, 10, image, 0), FatalError);
  EXPECT_THROW(GetImage(0, 0, 640, 1, image, 0), FatalError);
}

TEST_F(ScreenTest, LinesIncludeBothEndsAndClip) {
  struct LineCase {
    int x1, y1, x2, y2;
    int pixels;
  };
  // A line has as many pixels as its longer axis has steps, plus one: 30,5 to 20,45 covers 41
  // rows. Clipping keeps what is on the screen, so the diagonal from -10,-10 to 10,10 leaves 0 to
  // 10, which is 11 pixels.
  const LineCase cases[] = {
      {10, 10, 20, 10, 11}, {10, 20, 10, 10, 11},   {10, 10, 20, 20, 11}, {30, 5, 20, 45, 41},
      {5, 5, 5, 5, 1},      {-10, -10, 10, 10, 11}, {630, 3, 700, 3, 10}, {-5, 400, -5, -50, 0},
  };
  for (const LineCase& c : cases) {
    SetGraphicsMode();
    DrawLine(c.x1, c.y1, c.x2, c.y2, 6);
    EXPECT_EQ(CountColour(6), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    for (const auto& [x, y] : {std::pair{c.x1, c.y1}, std::pair{c.x2, c.y2}}) {
      if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        EXPECT_EQ(At(x, y), 6);
      }
    }
  }
}

TEST_F(ScreenTest, BoxesTakeCornersInAnyOrder) {
  DrawLine(30, 20, 10, 40, 5, LineKind::Box);
  // Two edges of 21 pixels and two sides of 19, with the corners counted once: 80.
  EXPECT_EQ(CountColour(5), 2 * 21 + 2 * 19);
  EXPECT_EQ(CountColour(5, 10, 20, 30, 20), 21);  // top edge
  EXPECT_EQ(CountColour(5, 10, 40, 30, 40), 21);  // bottom edge
  EXPECT_EQ(CountColour(0, 11, 21, 29, 39), 19 * 19);

  SetGraphicsMode();
  DrawLine(30, 40, 10, 20, 5, LineKind::FilledBox);
  EXPECT_EQ(CountColour(5), 21 * 21);
  EXPECT_EQ(CountColour(5, 10, 20, 30, 40), 21 * 21);

  SetGraphicsMode();
  // Clipping leaves rows 340 to 349 over the full width. For the outline drawn next, the edges are
  // not pulled in to the screen border, so none of it shows.
  DrawLine(-100, 340, 2000, 2000, 12, LineKind::FilledBox);
  EXPECT_EQ(CountColour(12), 640 * 10);
  DrawLine(-100, -100, 2000, 2000, 13, LineKind::Box);  // all outside: nothing
  EXPECT_EQ(CountColour(13), 0);
}

TEST_F(ScreenTest, FloodFillFillsExactlyTheInsideOfARing) {
  // Two rings side by side; inside the first, specks of other colours and a wall in the paint
  // colour that splits it in two.
  DrawLine(10, 10, 50, 40, 8, LineKind::Box);
  DrawLine(60, 10, 100, 40, 8, LineKind::Box);
  DrawLine(20, 20, 22, 22, 3, LineKind::FilledBox);
  DrawLine(30, 11, 30, 39, 4);
  const platform::Page before = Screen().pages[0];

  // Inside the ring only the border colour 8 stops the fill. It passes over the specks of colour 3
  // and over the wall already in colour 4, so both halves are filled.
  FloodFill(15, 15, 4, 8);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x > 10 && x < 50 && y > 10 && y < 40;
      const std::uint8_t want = inside ? 4 : before[static_cast<std::size_t>(y) * 640 + x];
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(ScreenTest, FloodFillUsesTheScreenEdgeAsBorder) {
  DrawLine(0, 100, 639, 100, 8);
  DrawLine(0, 200, 639, 200, 8);
  FloodFill(320, 150, 2, 8);
  EXPECT_EQ(CountColour(2), 640 * 99);
  // The same count inside rows 101 to 199 shows that nothing leaked past either line.
  EXPECT_EQ(CountColour(2, 0, 101, 639, 199), 640 * 99);

  // A whole screen without border pixels: every pixel, without running out of stack.
  SetGraphicsMode();
  FloodFill(639, 349, 6, 8);
  EXPECT_EQ(CountColour(6), kScreenWidth * kScreenHeight);
}

TEST_F(ScreenTest, FloodFillFromABorderPixelOrOffTheScreenDoesNothing) {
  DrawLine(10, 10, 50, 40, 8, LineKind::Box);
  const platform::Page before = Screen().pages[0];
  FloodFill(10, 10, 4, 8);
  FloodFill(-1, 20, 4, 8);
  FloodFill(20, 350, 4, 8);
  EXPECT_EQ(Screen().pages[0], before);
}

TEST_F(ScreenTest, CircleIsShortenedVerticallyForThe4To3Display) {
  struct CircleCase {
    int radius, vertical_radius;
  };
  // vertical radius = radius * 35 / 48, rounded
  for (const CircleCase c : {CircleCase{3, 2}, CircleCase{10, 7}, CircleCase{48, 35}}) {
    SetGraphicsMode();
    const int cx = 200, cy = 150;
    DrawCircle(cx, cy, c.radius, 9);
    // Starting values outside the screen: if no pixel is drawn they stay, and the checks on the
    // extremes fail.
    int left = 9999, right = -1, top = 9999, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (At(x, y) != 9) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        // Each pixel must have its mirror image across both centre lines. The centre is far enough
        // from the edges for the mirrored point to be on the screen.
        EXPECT_EQ(At(2 * cx - x, y), 9) << "not symmetric at " << x << "," << y;
        EXPECT_EQ(At(x, 2 * cy - y), 9) << "not symmetric at " << x << "," << y;
      }
    }
    EXPECT_EQ(left, cx - c.radius);
    EXPECT_EQ(right, cx + c.radius);
    EXPECT_EQ(top, cy - c.vertical_radius);
    EXPECT_EQ(bottom, cy + c.vertical_radius);
    EXPECT_EQ(At(cx, cy), 0);
    // The outline is closed: a fill from the centre stays inside it.
    FloodFill(cx, cy, 1, 9);
    // A leak would put colour 1 outside the bounding box, and the two counts would differ.
    EXPECT_EQ(CountColour(1), CountColour(1, left, top, right, bottom)) << "radius " << c.radius;
  }
}

TEST_F(ScreenTest, CircleIsClippedAtTheEdge) {
  // Centres in two corners leave a quarter of each circle on the screen. The points checked are
  // the ends of that quarter, 3 pixels across and 2 down or up.
  DrawCircle(0, 0, 3, 9);
  DrawCircle(639, 349, 3, 9);
  EXPECT_EQ(At(3, 0), 9);
  EXPECT_EQ(At(0, 2), 9);
  EXPECT_EQ(At(636, 349), 9);
  EXPECT_EQ(At(639, 347), 9);
}

}  // namespace
