// The generated pictures of the play directory, checked the way the game uses them: loaded with
// the image services, drawn at their places and flood-filled like pieces and turn markers.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/png/png_file.h"
#include "platform/screen.h"
#include "support/game_test.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

using test_support::RunTool;

namespace fs = std::filesystem;
using platform::Page;
using platform::Screen;

// The pictures and both tools come from the build tree, so they must be built before these tests
// run.
const fs::path kPlay = fs::path(DROPLINE_BUILD_DIR) / "play";
const std::string kImgconv = DROPLINE_BUILD_DIR "/dropline-imgconv";
const std::string kArt = DROPLINE_BUILD_DIR "/dropline-art";

struct Rect {
  int x1, y1, x2, y2;  // inclusive
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  // Edges are inclusive, so sharing one pixel column is enough: x 0..5 overlaps 5..9, while 0..4
  // does not.
  bool Overlaps(const Rect& o) const {
    return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2;
  }
};

// Two name lines of up to 25 letters, 6 pixels each, 7 pixels high.
Rect NameArea(const SlotPlaces& s) {
  // The right edge is cut at 639, the last screen column, so the area never reaches past the
  // screen.
  return {s.name.x, s.name.y, std::min(s.name.x + kNameStripWidth - 1, 639),
          s.name.y + 2 * kNameLineSpacing - 1};
}

// Reads a saved copy of a page, so that a test can compare it with what Screen().Pixel gives now.
std::uint8_t PixelAt(const Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y) * platform::kScreenWidth + x];
}

// Loads a picture of the play directory (a DOS path on the play directory's drive).
ImageArray Load(const std::string& dos_path, std::size_t words = 32767) {
  // The array is usually larger than the picture; callers take the real size from words[0] (width)
  // and words[1] (height).
  ImageArray array(words);
  LoadImageFile(dos_path, array);
  return array;
}

// The pixels a flood fill from (x, y) paints, found by filling and undoing it.
std::vector<std::pair<int, int>> FillRegion(int x, int y, int border) {
  const Page before = Screen().pages[0];
  // The region is found by comparing pixels before and after, so a pixel that already had colour
  // 13 would not be counted as painted.
  FloodFill(x, y, 13, border);
  std::vector<std::pair<int, int>> painted;
  for (int py = 0; py < platform::kScreenHeight; ++py) {
    for (int px = 0; px < platform::kScreenWidth; ++px) {
      if (PixelAt(before, px, py) != Screen().Pixel(px, py)) painted.emplace_back(px, py);
    }
  }
  // Putting the page back lets callers fill again from the same picture and read the original
  // colours of the painted pixels.
  Screen().pages[0] = before;
  return painted;
}

std::vector<fs::path> FaceFiles() {
  std::vector<fs::path> faces;
  for (const auto& entry : fs::directory_iterator(kPlay)) {
    if (entry.path().extension() == ".FCE") faces.push_back(entry.path());
  }
  // A directory iterator gives no fixed order; sorting makes the faces come up in the same order
  // on each run.
  std::sort(faces.begin(), faces.end());
  return faces;
}

class ArtTest : public test_support::GameTest {
 protected:
  // The board screen as SetUpScreen builds it.
  void DrawBoard() {
    // ASSERT macros need a function returning void, and a failure here leaves only DrawBoard: the
    // calling test still goes on.
    for (std::size_t i = 0; i < 4; ++i) {
      const ImageArray band = Load("\\BOARD.00" + std::to_string(i + 1));
      ASSERT_EQ(band.words[0], 640) << "BOARD.00" << i + 1;
      ASSERT_EQ(band.words[1], kScreenBands[i].height) << "BOARD.00" << i + 1;
      PutImage(0, kScreenBands[i].top, band, 0);
    }
  }

  // As a member it is in place before the test body runs, so paths such as "\\OWL.FCE" are looked
  // up in the play directory.
  test_support::ScopedEnv drive_{"DROPLINE_DRIVE", kPlay.string()};
};

TEST_F(ArtTest, EveryHoleIsBlackAndFillsExactlyWithinItsCell) {
  DrawBoard();
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 10; ++c) {
      const auto [x, y] = CellCentre(r, c);
      ASSERT_EQ(Screen().Pixel(x, y), 0) << "row " << r << " column " << c;
      // Colour 8 is the dark grey of the ring, the only colour that stops this fill.
      const auto painted = FillRegion(x, y, 8);
      // A hole big enough to show a piece, closed by its dark grey ring inside the 31 x 30 cell.
      EXPECT_GT(painted.size(), 200u) << "row " << r << " column " << c;
      EXPECT_LT(painted.size(), 31u * 30u) << "row " << r << " column " << c;
      // The rectangle spans 15 pixels to each side and 14 up and down, 31 x 29 = 899 pixels, a
      // tighter bound than the count before it. It also shows where a leak goes.
      const Rect cell{x - 15, y - 14, x + 15, y + 14};
      for (const auto& [px, py] : painted) {
        ASSERT_TRUE(cell.Contains(px, py))
            << "row " << r << " column " << c << " leaks at " << px << "," << py;
        // FillRegion has restored the page, so this reads the hole as drawn and not the fill
        // colour.
        ASSERT_EQ(Screen().Pixel(px, py), 0) << "hole not black inside at " << px << "," << py;
      }
    }
  }
}

TEST_F(ArtTest, PointerStandsOnlyUnderColumnOneInABlackStrip) {
  DrawBoard();
  auto ink_in_cell = [](int c) {
    int ink = 0;
    for (int y = kPointerTop; y <= kPointerBottom; ++y) {
      // The comparison gives 0 or 1, so the sum is the number of pixels in the cell that are not
      // black.
      for (int x = PointerLeft(c); x <= PointerRight(c); ++x) ink += Screen().Pixel(x, y) != kBlack;
    }
    return ink;
  };
  EXPECT_GT(ink_in_cell(1), 50);
  for (int c = 2; c <= 10; ++c) EXPECT_EQ(ink_in_cell(c), 0) << "column " << c;
}

TEST_F(ArtTest, TurnMarkersAreClosedWhiteShapesClearOfFacesAndNames) {
  DrawBoard();
  for (std::size_t m = 0; m < kPanelSlots.size(); ++m) {
    const SlotPlaces& slot = kPanelSlots[m];
    // A centre that is itself white would lie on the border colour of the fill, so this is checked
    // before filling.
    ASSERT_NE(Screen().Pixel(slot.marker.x, slot.marker.y), 15) << "marker " << m + 1;
    const auto painted = FillRegion(slot.marker.x, slot.marker.y, 15);
    EXPECT_GT(painted.size(), 40u) << "marker " << m + 1;
    // With a gap in the white outline the fill would run out over the board, far beyond 600
    // pixels.
    EXPECT_LT(painted.size(), 600u) << "marker " << m + 1;
    for (const auto& [x, y] : painted) {
      // Black inside, so clearing a marker with colour 0 leaves the bare board.
      ASSERT_EQ(Screen().Pixel(x, y), 0) << "marker " << m + 1 << " at " << x << "," << y;
      // The marker's own slot is included: its fill must also stay clear of its own name and face.
      // Only the check for reaching another marker's centre leaves it out, since its own centre
      // belongs to the region.
      for (const SlotPlaces& other : kPanelSlots) {
        ASSERT_FALSE(NameArea(other).Contains(x, y))
            << "marker " << m + 1 << " fills a name at " << x << "," << y;
        // The rectangle stands for a face of 88 x 64 pixels. The extra parentheses are needed
        // because the preprocessor would otherwise split the macro argument at the commas inside
        // the braces.
        ASSERT_FALSE(
            (Rect{other.face.x, other.face.y, other.face.x + 87, other.face.y + 63}.Contains(x, y)))
            << "marker " << m + 1 << " fills under a face at " << x << "," << y;
        if (&other != &slot) {
          ASSERT_FALSE(x == other.marker.x && y == other.marker.y)
              << "marker " << m + 1 << " reaches another";
        }
      }
    }
  }
}

TEST_F(ArtTest, FacesFitEverySlotWithoutCoveringNamesOrMarkers) {
  DrawBoard();
  // Where the game's turn-marker fills go.
  std::vector<std::pair<int, int>> marker_pixels;
  // The regions are collected before any face is drawn; faces on the page could change how far the
  // fills run.
  for (const SlotPlaces& slot : kPanelSlots) {
    const auto painted = FillRegion(slot.marker.x, slot.marker.y, 15);
    marker_pixels.insert(marker_pixels.end(), painted.begin(), painted.end());
    // The centre is added by itself, so that it is checked even if its fill painted nothing. A
    // duplicate does no harm.
    marker_pixels.emplace_back(slot.marker.x, slot.marker.y);
  }

  const std::vector<fs::path> files = FaceFiles();
  std::set<std::string> names;
  std::set<std::vector<std::uint16_t>> pictures;
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    names.insert(name);
    // Eight characters is the longest base name a DOS file can have.
    EXPECT_LE(name.size(), 8u) << file;
    const ImageArray face = Load("\\" + file.filename().string());
    const int width = face.words[0], height = face.words[1];
    ASSERT_GT(width, 0) << file;
    ASSERT_GT(height, 0) << file;
    // Only the words the picture occupies are compared, as the array is longer than that. The set
    // drops equal pictures, so the count at the end matches the number of names only when no two
    // faces are alike.
    pictures.insert(std::vector<std::uint16_t>(
        face.words.begin(),
        face.words.begin() + static_cast<long>(platform::ImageByteSize(width, height) / 2)));
    // Each face is tried in each slot, so a larger picture fails here even if it fits some of
    // them.
    for (const SlotPlaces& slot : kPanelSlots) {
      const Rect area{slot.face.x, slot.face.y, slot.face.x + width - 1, slot.face.y + height - 1};
      EXPECT_LE(area.x2, 639) << file << " at " << slot.face.x << "," << slot.face.y;
      EXPECT_LE(area.y2, 349) << file << " at " << slot.face.x << "," << slot.face.y;
      for (const SlotPlaces& other : kPanelSlots) {
        EXPECT_FALSE(area.Overlaps(NameArea(other)))
            << file << " at " << slot.face.x << "," << slot.face.y << " covers the names at "
            << other.name.x << "," << other.name.y;
      }
      for (const auto& [x, y] : marker_pixels) {
        ASSERT_FALSE(area.Contains(x, y)) << file << " at " << slot.face.x << "," << slot.face.y
                                          << " covers a turn marker at " << x << "," << y;
      }
      // The drawing call itself must accept the place too. The faces pile up on the page, but the
      // checks above use rectangles and the pixels collected earlier, not the screen.
      EXPECT_NO_THROW(PutImage(slot.face.x, slot.face.y, face, 0)) << file;
    }
  }
  EXPECT_TRUE(names.count("NPY")) << "empty-slot picture";
  EXPECT_TRUE(names.count("NPH")) << "no-face picture";
  EXPECT_GE(names.size(), 8u) << "six faces to choose from and the two placeholders";
  EXPECT_EQ(pictures.size(), names.size()) << "every face picture is different";
}

TEST_F(ArtTest, GlyphSetHoldsTwentySixDistinctCapitalsFiftyWordsApart) {
  ImageArray glyphs = Load("\\DREX\\CHARS.SET", 10000);
  // At most 7 bytes of header and 26 glyphs of 100 bytes, 2607 in all; the last glyph need not
  // fill its 50 words.
  EXPECT_LE(fs::file_size(kPlay / "DREX" / "CHARS.SET"), 7u + 26u * 50u * 2u);
  const std::vector<std::uint8_t> bytes = platform::WordsToBytes(glyphs.words);
  std::set<std::string> shapes;  // the pixels of each glyph as bytes
  for (int k = 1; k <= 26; ++k) {
    // Offsets are in bytes: glyph 1 starts at 0, glyph 2 at 100 and glyph 26 at 2500.
    const auto glyph = platform::DecodeImage(bytes, 100u * (k - 1));
    ASSERT_TRUE(glyph.has_value()) << "glyph " << k;
    EXPECT_GE(glyph->width, 1) << "glyph " << k;
    // Six pixels is also the width NameArea allows for each letter, and seven the height of a name
    // line there.
    EXPECT_LE(glyph->width, 6) << "glyph " << k;
    EXPECT_GE(glyph->height, 1) << "glyph " << k;
    EXPECT_LE(glyph->height, 7) << "glyph " << k;
    // Fits in its 50 words, and is drawn in a colour that shows on black.
    EXPECT_LE(platform::ImageByteSize(glyph->width, glyph->height), 100u) << "glyph " << k;
    EXPECT_TRUE(std::any_of(glyph->pixels.begin(), glyph->pixels.end(),
                            [](std::uint8_t p) { return p >= 7; }))
        << "glyph " << k;
    // Two letters drawn alike would fall together in the set and leave fewer than 26 shapes.
    shapes.insert(std::string(glyph->pixels.begin(), glyph->pixels.end()));
  }
  EXPECT_EQ(shapes.size(), 26u);
}

TEST_F(ArtTest, BubblesLeaveRoomForTextAndKeepThePanelInView) {
  DrawBoard();
  const ImageArray face = Load("\\OWL.FCE");
  // The faces go up before the copy is taken, so the comparison at the end covers them as well as
  // the panel.
  for (const SlotPlaces& slot : kPanelSlots) PutImage(slot.face.x, slot.face.y, face, 0);
  const Page before = Screen().pages[0];

  for (std::size_t i = 0; i < 4; ++i) {
    const ImageArray band = Load("\\BUBBLE.00" + std::to_string(i + 1));
    // The bubble bands share the tops of the board bands, so they must have the same heights to
    // join without gaps or overlap.
    EXPECT_EQ(band.words[1], kScreenBands[i].height) << "BUBBLE.00" << i + 1;
    PutImage(0, kScreenBands[i].top, band, 0);
  }
  // Text rows 9..21 from column 8; the longest line the game prints there has 41 characters.
  for (int y = 112; y <= 293; ++y) {
    // With cells of 8 x 14 pixels, rows 9..21 cover y 112..293, and 41 characters from column 8
    // cover x 56..383. The whole block must be black so that text can be printed straight onto it.
    for (int x = 56; x <= 56 + 41 * 8 - 1; ++x) ASSERT_EQ(Screen().Pixel(x, y), 0) << x << "," << y;
  }
  // A bubble edge on both sides of the text, and the faces, names and markers untouched.
  auto white_between = [](int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x) {
      if (Screen().Pixel(x, y) == 15) return true;
    }
    return false;
  };
  // One scan line, y 200, is sampled on both sides: x 0..55 lies left of the text block, and 384
  // is the first column to its right.
  EXPECT_TRUE(white_between(0, 55, 200));
  EXPECT_TRUE(white_between(384, 404, 200));
  for (int y = 0; y < 350; ++y) {
    // From x 396 to the right edge the page must look exactly as it did before the bubble was
    // drawn.
    for (int x = 396; x < 640; ++x)
      ASSERT_EQ(Screen().Pixel(x, y), PixelAt(before, x, y)) << x << "," << y;
  }
}

TEST(ImageConverterTest, RoundTripsAPictureAndPicksImagesByWord) {
  const test_support::TempDir dir;
  std::string error;
  const fs::path png = dir.path() / "owl.png", image = dir.path() / "OWL.FCE",
                 again = dir.path() / "again.png";
  // RunTool gives the tool's exit status, 0 for success, and puts its error output in the string,
  // which is shown when a step fails.
  ASSERT_EQ(RunTool({kImgconv, "to-png", (kPlay / "OWL.FCE").string(), png}, error), 0) << error;
  ASSERT_EQ(RunTool({kImgconv, "from-png", png, image}, error), 0) << error;
  ASSERT_EQ(RunTool({kImgconv, "to-png", image, again}, error), 0) << error;
  EXPECT_EQ(platform::ReadPng(png.string()).pixels, platform::ReadPng(again.string()).pixels);
  // Equal pixels would not reveal a change in the header or the layout, so the converted image is
  // also compared with the original byte for byte.
  EXPECT_EQ(test_support::ReadWholeFile(image), test_support::ReadWholeFile(kPlay / "OWL.FCE"));

  // Glyph 2 of the glyph file starts at word 50.
  const fs::path glyph = dir.path() / "b.png";
  ASSERT_EQ(
      RunTool({kImgconv, "to-png", (kPlay / "DREX" / "CHARS.SET").string(), glyph, "--word", "50"},
              error),
      0)
      << error;
  const std::string file = test_support::ReadWholeFile(kPlay / "DREX" / "CHARS.SET");
  // The 7 header bytes are dropped first, so word 50 is byte 100 of what remains: the tool counts
  // words from the start of the data, not of the file.
  const std::vector<std::uint8_t> data(file.begin() + 7, file.end());
  EXPECT_EQ(platform::ReadPng(glyph.string()).pixels, platform::DecodeImage(data, 100)->pixels);
}

// A PNG with one pixel outside the EGA palette.
void WriteOffPalettePng(const fs::path& path) {
  png_image image{};
  // The simplified libpng interface wants the structure zeroed and its version set before any
  // call.
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  // Two RGB pixels of three bytes each; the first is black, so only the second can be refused.
  const std::uint8_t pixels[] = {0, 0, 0, 0x12, 0x34, 0x56};
  // A row stride of 0 tells libpng that the rows are packed, and a result of 0 means the write
  // failed.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr), 0);
}

TEST(ImageConverterTest, RejectsBadInputNamingTheFileAndLeavesTheTargetAlone) {
  const test_support::TempDir dir;
  const fs::path off_palette = dir.path() / "off.png", target = dir.path() / "KEEP.FCE";
  const fs::path not_image = dir.path() / "NOT.FCE", short_image = dir.path() / "SHORT.FCE";
  WriteOffPalettePng(off_palette);
  // A whole screen needs more than the 65535 bytes an image file can hold.
  const fs::path whole_screen = dir.path() / "screen.png";
  // 640 x 350 pixels at four bits each come to 112000 bytes.
  platform::WritePng(whole_screen.string(),
                     platform::Picture{640, 350, std::vector<std::uint8_t>(640 * 350, 1)});
  // The length 11 must be given because the literals contain zero bytes, and a string built from
  // the pointer alone would end at the first one. Each file has 7 bytes of header and 4 of data.
  test_support::WriteWholeFile(not_image, std::string("\x10\0\0\0\0\x04\0abcd", 11));
  test_support::WriteWholeFile(short_image, std::string("\xFD\0\0\0\0\x40\0\x08\0\x01\0", 11));
  // The target exists beforehand, so a failed conversion that opened or cut it short would show at
  // the end of the test.
  test_support::WriteWholeFile(target, "old contents");
  const fs::path missing = dir.path() / "missing.png";
  const fs::path out = dir.path() / "out.png";

  const fs::path glyphs = kPlay / "DREX" / "CHARS.SET";
  struct Case {
    std::vector<std::string> arguments;
    // The path the error message has to contain.
    fs::path named;
  };
  // Word 1300 is 26 * 50, the first word after the last glyph's place, so no picture can start
  // there.
  const Case cases[] = {
      {{"from-png", off_palette, target}, off_palette},
      {{"from-png", missing, target}, missing},
      {{"from-png", whole_screen, target}, whole_screen},
      {{"to-png", dir.path() / "MISSING.FCE", out}, dir.path() / "MISSING.FCE"},
      {{"to-png", not_image, out}, not_image},
      {{"to-png", short_image, out}, short_image},
      {{"to-png", glyphs, out, "--word", "1300"}, glyphs},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {kImgconv};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    std::string error;
    EXPECT_NE(RunTool(command, error), 0) << c.named;
    EXPECT_NE(error.find(c.named.string()), std::string::npos) << c.named << ": " << error;
    // All the failing to-png cases share this output path, so a file left by one of them shows at
    // once.
    EXPECT_FALSE(fs::exists(out)) << c.named;
  }
  std::string error;
  // The loop has already checked the exit status for this picture; this run is only for the
  // wording of the message.
  RunTool({kImgconv, "from-png", off_palette, "x"}, error);
  EXPECT_NE(error.find("not one of the 16 EGA colours"), std::string::npos) << error;
  EXPECT_EQ(test_support::ReadWholeFile(target), "old contents");
}

TEST(ArtGeneratorTest, FailsClearlyWhenTheOutputCannotBeWritten) {
  const test_support::TempDir dir;
  // A regular file stands where a parent directory is needed, so creating "play" below it fails
  // whatever rights the user running the test has.
  const fs::path blocker = dir.path() / "file";
  test_support::WriteWholeFile(blocker, "x");
  std::string error;
  EXPECT_NE(RunTool({kArt, blocker / "play"}, error), 0);
  EXPECT_NE(error.find((blocker / "play").string()), std::string::npos) << error;
}

}  // namespace
