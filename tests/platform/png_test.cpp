/*
 * Checks reading and writing of 16-colour PNG pictures, whose pixels are palette numbers from 0 to
 * 15. Files written by the code under test are examined with libpng directly, and files made with
 * libpng are fed to ReadPng, so that a mistake shared by reader and writer cannot hide. The
 * remaining tests provoke failures and compare the message and path of the FatalError, or count
 * directory entries to see that no partial file stays behind. Each test works in its own temporary
 * directory.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/png/png_file.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::Picture;

// A page with every colour in stripes and a few single pixels at the edges.
platform::Page PatternPage() {
  platform::Page page{};
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      // The stripes are 7 pixels wide and shift by one colour every 5 rows, so swapped axes or a
      // wrong row length would change the picture. The remainder keeps each value a valid palette
      // number.
      page[static_cast<std::size_t>(y) * platform::kScreenWidth + x] =
          static_cast<std::uint8_t>((x / 7 + y / 5) % 16);
    }
  }
  // The formula gives 0 at both corners (91 + 69 = 160 at the last pixel, a multiple of 16), so
  // these two values make the first and last pixel stand out.
  page[0] = 15;
  page[page.size() - 1] = 9;
  return page;
}

// Writes RGB(A)/grey test files with libpng's simplified interface, independent of the code
// under test.
void WriteTestPng(const fs::path& path, int width, int height, png_uint_32 format,
                  const std::vector<std::uint8_t>& samples) {
  // The simplified interface expects a zeroed structure with its version set before use.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  // The zeros ask for no conversion to 8 bits and for rows packed without padding; no colour map
  // is passed because the formats used here are not palette ones. A result of 0 means failure,
  // with the reason in the message field.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr), 0)
      << image.message;
}

// A palette PNG as a paint program may save it: 4 bits a pixel, the palette in another order,
// interlaced.
void WriteInterlacedFourBitPng(const fs::path& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // Entry i holds EGA colour 15 - i. A reader that took the stored numbers as they are, without
    // looking at the palette, would get wrong pixels.
    const platform::Rgb c = platform::kEgaPalette[15 - i];
    palette[i] = {c.r, c.g, c.b};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // Lets the rows below hold one pixel in each byte, while libpng packs two into a byte of the
  // file.
  png_set_packing(png);
  std::vector<std::uint8_t> reversed(picture.pixels.size());
  for (std::size_t i = 0; i < reversed.size(); ++i) {
    // Mirrors the number to match the mirrored palette: pixel 12 is stored as 3, and entry 3 holds
    // EGA colour 12.
    reversed[i] = static_cast<std::uint8_t>(15 - picture.pixels[i]);
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(reversed.data() + static_cast<std::size_t>(y) * picture.width);
  }
  // Adam7 needs several passes over the picture; this call takes all row pointers at once and
  // makes the passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Returns a copy of the error so that tests can compare its fields. If the read succeeds, the
// failure is recorded and an empty error is returned, which lets the caller run on.
FatalError ReadError(const fs::path& path) {
  try {
    platform::ReadPng(path.string());
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "ReadPng accepted " << path;
  return {};
}

TEST(PngFile, PageRoundTripsThroughAnEightBitSixteenColourPalettePng) {
  test_support::TempDir dir;
  const fs::path path = dir.path() / "page.png";
  const platform::Page page = PatternPage();
  platform::WritePagePng(path.string(), page);

  const Picture back = platform::ReadPng(path.string());
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 350);
  // The form with both end iterators also fails when the two lengths differ.
  EXPECT_TRUE(std::equal(page.begin(), page.end(), back.pixels.begin(), back.pixels.end()));

  // The file itself: 8-bit palette of exactly the 16 EGA colours, and no temporary left over.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Reads the chunks ahead of the image data, which is enough for the header and the palette.
  // ReadPng could not show these, as it returns just size and pixels.
  png_read_info(png, info);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  // Must hold before the loop, which reads 16 entries from libpng's own array.
  ASSERT_EQ(entries, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i].red, platform::kEgaPalette[i].r) << i;
    EXPECT_EQ(palette[i].green, platform::kEgaPalette[i].g) << i;
    EXPECT_EQ(palette[i].blue, platform::kEgaPalette[i].b) << i;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  // One entry in the directory means that the picture is there and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PngFile, ReadsRgbRgbaGreyAndSixteenBitPicturesInEgaColours) {
  test_support::TempDir dir;
  // 2 x 1 pictures: light red and brown, or in grey dark grey and white.
  struct Case {
    const char* name;
    png_uint_32 format;
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> expected;
  };
  // FF5555 is EGA colour 12, AA5500 is 6, 555555 is 8 and FFFFFF is 15. The bgr case gives the
  // same two colours as rgb with the bytes of each pixel in reverse order.
  const std::vector<Case> cases = {
      {"rgb", PNG_FORMAT_RGB, {0xFF, 0x55, 0x55, 0xAA, 0x55, 0x00}, {12, 6}},
      {"rgba", PNG_FORMAT_RGBA, {0xFF, 0x55, 0x55, 0xFF, 0xAA, 0x55, 0x00, 0xFF}, {12, 6}},
      {"bgr", PNG_FORMAT_BGR, {0x55, 0x55, 0xFF, 0x00, 0x55, 0xAA}, {12, 6}},
      {"grey", PNG_FORMAT_GRAY, {0x55, 0xFF}, {8, 15}},
  };
  for (const Case& c : cases) {
    const fs::path path = dir.path() / (std::string(c.name) + ".png");
    WriteTestPng(path, 2, 1, c.format, c.samples);
    const Picture picture = platform::ReadPng(path.string());
    EXPECT_EQ(picture.width, 2) << c.name;
    EXPECT_EQ(picture.height, 1) << c.name;
    EXPECT_EQ(picture.pixels, c.expected) << c.name;
  }

  // 16 bits a channel (linear in the simplified interface, so the exact ends: black and white).
  const fs::path deep = dir.path() / "deep.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_LINEAR_RGB;
  // Linear samples are related to ordinary colour values by a curve, and just its two ends stay
  // put: 0 remains black and 0xFFFF white. A middle value would bring rounding into the test.
  const std::vector<std::uint16_t> samples = {0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF};
  ASSERT_NE(png_image_write_to_file(&image, deep.c_str(), 0, samples.data(), 0, nullptr), 0);
  EXPECT_EQ(platform::ReadPng(deep.string()).pixels, (std::vector<std::uint8_t>{0, 15}));

  // Neither side is a multiple of the 8-pixel Adam7 block, and 13 pixels of 4 bits fill six and a
  // half bytes, so partial blocks and a half-used last byte are covered. Steps of 7 modulo 16 run
  // through all 16 colours.
  Picture odd{13, 11, {}};
  for (int i = 0; i < 13 * 11; ++i) odd.pixels.push_back(static_cast<std::uint8_t>(i * 7 % 16));
  const fs::path interlaced = dir.path() / "interlaced.png";
  WriteInterlacedFourBitPng(interlaced, odd);
  EXPECT_EQ(platform::ReadPng(interlaced.string()).pixels, odd.pixels);
}

TEST(PngFile, RejectsColoursOutsideThePaletteNamingTheFirstPixel) {
  test_support::TempDir dir;
  const fs::path off = dir.path() / "off.png";
  // 3 x 2: black, white, black / black, #123456, #FFFF54.
  WriteTestPng(off, 3, 2, PNG_FORMAT_RGB,
               {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0x54});
  // Two pixels are wrong, and the one met first row by row is named. The other is a single step of
  // blue away from EGA yellow, FFFF55; it alone would not matter to this message.
  FatalError error = ReadError(off);
  EXPECT_EQ(error.message, "colour #123456 at (1, 1) is not one of the 16 EGA colours");
  EXPECT_EQ(error.path, off.string());

  const fs::path clear = dir.path() / "clear.png";
  // The second pixel is plain white, a valid colour, so its alpha of 0x80, or 128, is the sole
  // reason to refuse it.
  WriteTestPng(clear, 2, 1, PNG_FORMAT_RGBA, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80});
  error = ReadError(clear);
  EXPECT_EQ(error.message, "colour #FFFFFF at (1, 0) is not opaque (alpha 128)");
  EXPECT_EQ(error.path, clear.string());
}

TEST(PngFile, BrokenOrMissingFilesAreFatalErrorsNamingTheFile) {
  test_support::TempDir dir;
  const fs::path text = dir.path() / "text.png";
  test_support::WriteWholeFile(text, "not a picture at all");
  EXPECT_EQ(ReadError(text).message, "Not a PNG file");

  const fs::path good = dir.path() / "good.png";
  platform::WritePagePng(good.string(), PatternPage());
  const std::string bytes = test_support::ReadWholeFile(good);
  const fs::path cut = dir.path() / "cut.png";
  // Half the file keeps the PNG signature, so the failure comes later than for the text file above
  // and gets a different message.
  test_support::WriteWholeFile(cut, bytes.substr(0, bytes.size() / 2));
  const FatalError truncated = ReadError(cut);
  // Searching backwards from position 0 can match just at the start, so this tests the prefix and
  // leaves the detail in the brackets open.
  EXPECT_EQ(truncated.message.rfind("Bad PNG file (", 0), 0u) << truncated.message;
  EXPECT_EQ(truncated.path, cut.string());

  // A missing file in an existing directory and a missing directory are told apart.
  EXPECT_EQ(ReadError(dir.path() / "none.png").message, "File not found");
  EXPECT_EQ(ReadError(dir.path() / "no-dir" / "none.png").message, "Path not found");
}

TEST(PngFile, FailedWriteLeavesNothingHalfWritten) {
  test_support::TempDir dir;
  try {
    platform::WritePagePng((dir.path() / "missing" / "shot.png").string(), PatternPage());
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Path not found");
    EXPECT_EQ(error.path, (dir.path() / "missing" / "shot.png").string());
  }

  // The rename onto a directory fails after the data were written: the temporary goes too.
  fs::create_directory(dir.path() / "taken.png");
  // A file cannot be renamed over a directory, so this write fails at its last step. The single
  // entry counted afterwards is the directory itself.
  EXPECT_THROW(platform::WritePagePng((dir.path() / "taken.png").string(), PatternPage()),
               FatalError);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken.png"));
}

TEST(PngFile, RefusesPicturesThatAreNotSixteenColourImages) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "bad.png").string();
  // A 2 x 2 picture needs four pixels and this one has three.
  Picture wrong_size{2, 2, {0, 1, 2}};
  EXPECT_THROW(platform::WritePng(path, wrong_size), FatalError);
  // 16 is the first number past the palette, and it sits in the second pixel, so the message must
  // give x = 1.
  Picture wrong_colour{2, 1, {3, 16}};
  try {
    platform::WritePng(path, wrong_colour);
    ADD_FAILURE() << "wrote palette number 16";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "palette number 16 at (1, 0) is not one of the 16 EGA colours");
  }
  // Both attempts used the same path, so neither refusal may have created the file.
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
