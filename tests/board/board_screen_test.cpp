/*
 * Checks the start-up board screen by probing it with flood fills, pins down the layout numbers,
 * and covers the fatal errors for missing or bad picture files and the drawing of glyph text. Most
 * tests build a play directory, open a headless session on it and call SetUpScreen, which draws
 * the board and fills the global GlyphSet. Fill probes paint on page 0 and put it back, so one
 * test can make many of them on the same picture. The glyph tests cover that board with a plain
 * colour and compare small pixel blocks with glyphs decoded from GlyphSet.
 */
#include "board/board_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_geometry.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/screen.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"

namespace {

using test_support::PixelOf;

// Pixels that differ between two pages, and how far they reach from (x, y).
struct Change {
  int count = 0;
  int max_dx = 0;
  int max_dy = 0;
};

// The two distances are kept per axis, so they bound a box around (x, y), not a circle. Equal
// pages give all zeros.
Change Compare(const platform::Page& before, const platform::Page& after, int x, int y) {
  Change change;
  for (int py = 0; py < platform::kScreenHeight; ++py) {
    for (int px = 0; px < platform::kScreenWidth; ++px) {
      if (PixelOf(before, px, py) == PixelOf(after, px, py)) continue;
      ++change.count;
      change.max_dx = std::max(change.max_dx, std::abs(px - x));
      change.max_dy = std::max(change.max_dy, std::abs(py - y));
    }
  }
  return change;
}

// The region a fill from (x, y) paints, found by filling and undoing it.
Change FillRegion(int x, int y, int border) {
  const platform::Page before = test_support::PageSnapshot();
  FloodFill(x, y, 13, border);
  const platform::Page after = test_support::PageSnapshot();
  // Without this the next probe would start from a page already painted with 13, and the later
  // comparison with page 1 would see the paint.
  platform::Screen().pages[0] = before;
  return Compare(before, after, x, y);
}

class BoardScreenTest : public test_support::GameTest {
 protected:
  // Declared before the session, so the directory exists when the session starts and is removed
  // only after the session has ended.
  test_support::PlayDirectory play_;
  test_support::HeadlessSession session_{""};
};

TEST_F(BoardScreenTest, HolesPointerAndMarkersAreWhereTheGameDrawsThem) {
  SetUpScreen();
  const platform::Page& page = test_support::LivePage();

  for (int r = 1; r <= kBoardRows; ++r) {
    for (int c = 1; c <= kBoardColumns; ++c) {
      const auto [x, y] = CellCentre(r, c);
      ASSERT_EQ(PixelOf(page, x, y), kBlack) << "row " << r << " column " << c;
      // Hole centres lie 31 pixels apart across and 30 down, so limits of 15 and 14 catch a fill
      // that leaks through a gap in the border towards a neighbour. The lower limit of 50 catches
      // a centre closed in by stray border pixels.
      const Change hole = FillRegion(x, y, kHoleBorderColour);
      EXPECT_GT(hole.count, 50) << "row " << r << " column " << c;
      EXPECT_LE(hole.max_dx, 15) << "row " << r << " column " << c;
      EXPECT_LE(hole.max_dy, 14) << "row " << r << " column " << c;
    }
  }

  // The pointer stands in the cell of column 1 only.
  auto cell_has_ink = [&](int column) {
    for (int y = kPointerTop; y <= kPointerBottom; ++y) {
      for (int x = PointerLeft(column); x <= PointerRight(column); ++x) {
        if (PixelOf(page, x, y) != kBlack) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(cell_has_ink(1));
  for (int c = 2; c <= kBoardColumns; ++c) EXPECT_FALSE(cell_has_ink(c)) << "column " << c;

  for (int slot = 1; slot <= 4; ++slot) {
    // Slots count from 1, so the slot number is the index and entry 0 is passed over.
    const ScreenPoint m = kSlotPlaces[static_cast<std::size_t>(slot)].marker;
    EXPECT_NE(PixelOf(page, m.x, m.y), kMarkerBorderColour);
    const Change inside = FillRegion(m.x, m.y, kMarkerBorderColour);
    EXPECT_GT(inside.count, 10) << "slot " << slot;
    EXPECT_LE(inside.max_dx, 30) << "slot " << slot;
    EXPECT_LE(inside.max_dy, 20) << "slot " << slot;
  }

  // Both pages must hold the same picture after start-up; this holds here only because each fill
  // above was undone.
  EXPECT_TRUE(test_support::PagesEqual(platform::Screen().pages[1], page));
  ASSERT_NE(GlyphSet, nullptr);
  EXPECT_EQ(GlyphSet->words.size(), static_cast<std::size_t>(kGlyphSetWords));
}

// The positions every part of the game, the art and the other tests draw by, written out.
TEST(BoardGeometry, IsWhereTheBoardScreenPutsThings) {
  // The three samples fix both steps: x = 63 + 31 * (column - 1) and y = 54 + 30 * (row - 1), so
  // row 5, column 4 gives 63 + 93 = 156 and 54 + 120 = 174.
  EXPECT_EQ(CellCentre(1, 1), (ScreenPoint{63, 54}));
  EXPECT_EQ(CellCentre(8, 10), (ScreenPoint{342, 264}));
  EXPECT_EQ(CellCentre(5, 4), (ScreenPoint{156, 174}));
  EXPECT_EQ(kHoleBorderColour, 8);
  // The pointer cell of a column: 32 x 38 pixels in rows 312..349.
  EXPECT_EQ(PointerLeft(1), 45);
  EXPECT_EQ(PointerRight(1), 76);
  // Nine steps of 31 from 45. A cell is 32 wide, so at that step neighbouring cells share one
  // pixel column.
  EXPECT_EQ(PointerLeft(10), 324);
  EXPECT_EQ(PointerRight(10), 355);
  EXPECT_EQ(kPointerTop, 312);
  EXPECT_EQ(kPointerBottom, 349);
  // Top and height of each band. Each starts where the one before ends, and the last ends at 271 +
  // 79 = 350, the full screen height.
  const int bands[4][2] = {{0, 91}, {91, 90}, {181, 90}, {271, 79}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kScreenBands[i].top, bands[i][0]) << "band " << i + 1;
    EXPECT_EQ(kScreenBands[i].height, bands[i][1]) << "band " << i + 1;
  }
  // Face corner, first name line and turn-marker point of slots 1..4.
  const ScreenPoint places[5][3] = {{},
                                    {{405, 2}, {510, 57}, {610, 40}},
                                    {{543, 75}, {420, 157}, {435, 135}},
                                    {{405, 173}, {510, 226}, {610, 210}},
                                    {{543, 245}, {420, 327}, {435, 295}}};
  for (std::size_t s = 1; s <= 4; ++s) {
    EXPECT_EQ(kSlotPlaces[s].face, places[s][0]) << "slot " << s;
    EXPECT_EQ(kSlotPlaces[s].name, places[s][1]) << "slot " << s;
    EXPECT_EQ(kSlotPlaces[s].marker, places[s][2]) << "slot " << s;
  }
  EXPECT_EQ(kMarkerBorderColour, 15);
  EXPECT_EQ(kNameLineSpacing, 7);
  EXPECT_EQ(kGlyphAdvance, 6);
}

TEST_F(BoardScreenTest, PicturesComeFromTheCommandLineDirectory) {
  std::filesystem::create_directory(play_ / "GAMES");
  for (const char* band : {"BOARD.001", "BOARD.002", "BOARD.003", "BOARD.004"}) {
    std::filesystem::rename(play_ / band, play_ / "GAMES" / band);
  }
  CommandLineText = "C:\\GAMES\\";
  EXPECT_NO_THROW(SetUpScreen());

  // With no directory given, the pictures are looked for where they no longer are, and the first
  // band is the one reported.
  CommandLineText.clear();
  try {
    SetUpScreen();
    FAIL() << "no error for a missing picture";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "File not found");
    EXPECT_EQ(error.path, "BOARD.001");
  }
}

struct BrokenFile {
  const char* what;
  const char* file;
  std::string bytes;  // "" removes the file
  std::string message;
  // The name as the error gives it, which can differ from the path in the play directory:
  // DREX/CHARS.SET is reported as \DREX\CHARS.SET.
  std::string path;
};

// An image file holding one w x h picture of colour 1.
std::string PictureFile(int width, int height) {
  platform::Picture picture{width, height, std::vector<std::uint8_t>(width * height, 1)};
  const auto data = platform::EncodeImage(picture);
  const auto file = platform::MakeImageFile(data);
  // Built from iterators, so zero bytes in the image data do not cut the string short.
  return std::string(file.begin(), file.end());
}

class BrokenBoardFileTest : public test_support::GameTestWithParam<BrokenFile> {};

TEST_P(BrokenBoardFileTest, IsAFatalErrorNamingTheFile) {
  test_support::PlayDirectory play;
  test_support::HeadlessSession session("");
  const BrokenFile& c = GetParam();
  if (c.bytes.empty()) {
    std::filesystem::remove(play / c.file);
  } else {
    test_support::WriteWholeFile(play / c.file, c.bytes);
  }
  try {
    SetUpScreen();
    FAIL() << c.what << ": no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, c.message) << c.what;
    EXPECT_EQ(error.path, c.path) << c.what;
  }
}

// The last case is one row too tall: band 4 starts at row 271, so 80 rows end at row 350.
INSTANTIATE_TEST_SUITE_P(
    BoardScreen, BrokenBoardFileTest,
    testing::Values(
        BrokenFile{"missing band", "BOARD.003", "", "File not found", "BOARD.003"},
        BrokenFile{"missing glyphs", "DREX/CHARS.SET", "", "File not found", "\\DREX\\CHARS.SET"},
        BrokenFile{"not an image file", "BOARD.002", "GIF89a....", "Bad file mode", "BOARD.002"},
        BrokenFile{"last band reaches below row 349", "BOARD.004", PictureFile(640, 80),
                   "Image reaches beyond the screen", "BOARD.004"}),
    test_support::NameFromWhat());

class GlyphTextTest : public BoardScreenTest {
 protected:
  void SetUp() override {
    BoardScreenTest::SetUp();
    // Must come before the box: it loads GlyphSet, which GlyphPixels reads, and draws the board
    // that the box then covers.
    SetUpScreen();
    // A blue background shows where glyphs were put and where nothing was.
    DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
  }
  // The 6 x 7 pixels of the place at (x, y).
  static std::vector<int> Place(int x, int y) {
    std::vector<int> pixels;
    for (int dy = 0; dy < 7; ++dy) {
      for (int dx = 0; dx < 6; ++dx) pixels.push_back(platform::Screen().Pixel(x + dx, y + dy));
    }
    return pixels;
  }
  static std::vector<int> GlyphPixels(char letter) {
    const auto bytes = platform::WordsToBytes(GlyphSet->words);
    // Glyphs start 100 bytes apart from 'A', so 'C' is at byte 200. Only capitals may be passed.
    const auto glyph = platform::DecodeImage(bytes, 100 * static_cast<std::size_t>(letter - 'A'));
    std::vector<int> pixels;
    for (int dy = 0; dy < 7; ++dy) {
      for (int dx = 0; dx < 6; ++dx) {
        // Where the glyph is smaller than the 6 x 7 place, the background colour 1 is expected, so
        // the result compares directly with Place.
        pixels.push_back(dx < glyph->width && dy < glyph->height ? glyph->At(dx, dy) : 1);
      }
    }
    return pixels;
  }
};

TEST_F(GlyphTextTest, CapitalsOnTheSixPixelGridAndGapsForOtherCharacters) {
  DrawGlyphText("ABC DEF", 100, 50);
  const std::vector<int> blank(42, 1);
  const std::string letters = "ABC DEF";
  for (int i = 0; i < 7; ++i) {
    const int x = 100 + 6 * i;
    if (letters[i] == ' ') {
      EXPECT_EQ(Place(x, 50), blank) << "x " << x;
    } else {
      EXPECT_EQ(Place(x, 50), GlyphPixels(letters[i])) << "x " << x;
    }
  }
  // Seven characters of 6 pixels end at 100 + 42 = 142, where nothing may be drawn.
  EXPECT_EQ(Place(142, 50), blank);
}

TEST_F(GlyphTextTest, LowerCaseDigitsAndPunctuationKeepTheirPlace) {
  DrawGlyphText("a1.Z", 10, 10);
  EXPECT_EQ(Place(10, 10), std::vector<int>(42, 1));
  // Three characters without a glyph still advance 6 pixels each, which puts the Z at 10 + 18 =
  // 28.
  EXPECT_EQ(Place(28, 10), GlyphPixels('Z'));
}

TEST_F(GlyphTextTest, ALongNameStopsAtTheScreenEdgeInsteadOfEndingTheRun) {
  const std::string name(25, 'W');
  // The first word of a glyph is its width in pixels.
  const int width = GlyphSet->words[static_cast<std::size_t>(kGlyphStrideWords) * ('W' - 'A')];
  ASSERT_NO_THROW(DrawGlyphText(name, 510, 57));
  int drawn = 0;
  for (int i = 0; i < 25; ++i) {
    const int x = 510 + 6 * i;
    if (x + width <= platform::kScreenWidth) {
      EXPECT_EQ(Place(x, 57), GlyphPixels('W')) << "letter " << i;
      ++drawn;
    }
  }
  // With a width of 6, for example, (640 - 510 - 6) / 6 + 1 = 21 letters fit, the last at x = 630,
  // and columns 636 to 639 must stay background.
  EXPECT_EQ(drawn, (platform::kScreenWidth - 510 - width) / 6 + 1);
  // Nothing after the last whole glyph: the rest of the row up to the edge is untouched.
  for (int x = 510 + 6 * drawn; x < platform::kScreenWidth; ++x) {
    for (int y = 57; y < 64; ++y) EXPECT_EQ(platform::Screen().Pixel(x, y), 1) << x << "," << y;
  }
}

}  // namespace
