#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/screen.h"
#include "support/game_test.h"

namespace {

namespace fs = std::filesystem;
using platform::Picture;
using platform::Screen;
using Bytes = std::vector<std::uint8_t>;

// 9 x 1 pixels: one pixel per plane, one with all four, one crossing into the second byte.
Picture NinePixelRow() {
  return Picture{9, 1, {1, 2, 4, 8, 15, 0, 0, 0, 9}};
}

const Bytes kNinePixelRowBytes = {
    9,    0,     // width
    1,    0,     // height
    0x88, 0x80,  // blue: pixels 0, 4, 8
    0x48, 0x00,  // green: pixels 1, 4
    0x28, 0x00,  // red: pixels 2, 4
    0x18, 0x80,  // intensity: pixels 3, 4, 8
};

// A picture where every pixel differs from its neighbours and every colour occurs.
Picture Pattern(int width, int height) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
  }
  return picture;
}

void DrawPicture(const Picture& picture, int left, int top) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Screen().pages[0][static_cast<std::size_t>(top + y) * platform::kScreenWidth + left + x] =
          picture.At(x, y);
    }
  }
}

Picture ReadScreen(int left, int top, int width, int height) {
  Picture picture{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) picture.pixels.push_back(Screen().Pixel(x, y));
  }
  return picture;
}

TEST(ImageLayoutTest, SizeIsFourBytesPlusFourPlaneRowsPerLine) {
  EXPECT_EQ(platform::ImageByteSize(640, 1), 4u + 4 * 80);
  EXPECT_EQ(platform::ImageByteSize(640, 350), 4u + 4 * 80 * 350);
  EXPECT_EQ(platform::ImageByteSize(1, 1), 8u);
  EXPECT_EQ(platform::ImageByteSize(9, 2), 4u + 4 * 2 * 2);
  EXPECT_EQ(platform::ImageByteSize(0, 0), 4u);
}

TEST(ImageLayoutTest, PlanesAreBlueGreenRedIntensityMostSignificantBitLeft) {
  EXPECT_EQ(platform::EncodeImage(NinePixelRow()), kNinePixelRowBytes);
  const std::optional<Picture> back = platform::DecodeImage(kNinePixelRowBytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 9);
  EXPECT_EQ(back->pixels, NinePixelRow().pixels);
}

TEST(ImageLayoutTest, DecodeRefusesBytesThatEndBeforeTheImage) {
  Bytes bytes = {0xAA, 0xBB};  // an image may start anywhere, here at byte 2
  bytes.insert(bytes.end(), kNinePixelRowBytes.begin(), kNinePixelRowBytes.end());
  ASSERT_TRUE(platform::DecodeImage(bytes, 2));
  EXPECT_EQ(platform::DecodeImage(bytes, 2)->pixels, NinePixelRow().pixels);
  bytes.pop_back();
  EXPECT_FALSE(platform::DecodeImage(bytes, 2));
  EXPECT_FALSE(platform::DecodeImage(bytes, 11));  // not even the size words
  EXPECT_FALSE(platform::DecodeImage(bytes, 50));
}

TEST(ImageLayoutTest, WordsAreLittleEndianAndImageFilesHaveTheSevenByteHeader) {
  const std::vector<std::uint16_t> words = {0x0201, 0xFFFE};
  EXPECT_EQ(platform::WordsToBytes(words), (Bytes{0x01, 0x02, 0xFE, 0xFF}));
  EXPECT_EQ(platform::BytesToWords(Bytes{0x01, 0x02, 0x03}),
            (std::vector<std::uint16_t>{0x0201, 0x0003}));
  EXPECT_EQ(platform::MakeImageFile(Bytes{0x11, 0x22, 0x33}),
            (Bytes{0xFD, 0, 0, 0, 0, 0x03, 0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(platform::MakeImageFile(Bytes(0x1234, 0)).at(5), 0x34);
  EXPECT_EQ(platform::MakeImageFile(Bytes(0x1234, 0)).at(6), 0x12);
}

using ScreenImageTest = test_support::GameTest;

TEST_F(ScreenImageTest, GetImageStoresTheLayoutAtTheFirstWord) {
  DrawPicture(NinePixelRow(), 100, 50);
  ImageArray array(10);
  array.words.assign(10, 0xEEEE);
  GetImage(108, 50, 100, 50, array, 3);  // corners in either order
  EXPECT_EQ(array.words, (std::vector<std::uint16_t>{0xEEEE, 0xEEEE, 0xEEEE, 9, 1, 0x8088, 0x0048,
                                                     0x0028, 0x8018, 0xEEEE}));
}

TEST_F(ScreenImageTest, GetThenPutElsewhereGivesTheSamePixels) {
  const Picture picture = Pattern(37, 11);
  DrawPicture(picture, 5, 7);
  ImageArray array(1000);
  GetImage(41, 17, 5, 7, array, 1);
  const std::uint64_t before = Screen().generation;
  PutImage(300, 200, array, 1);
  EXPECT_EQ(Screen().generation, before + 1);
  EXPECT_EQ(ReadScreen(300, 200, 37, 11).pixels, picture.pixels);
  // The pixels around the image are left alone.
  EXPECT_EQ(Screen().Pixel(299, 200), 0);
  EXPECT_EQ(Screen().Pixel(337, 210), 0);
  EXPECT_EQ(Screen().Pixel(300, 211), 0);
}

// GET writes the words of the byte layout whatever the width's last byte holds, and PUT
// replaces every pixel of its rectangle, whatever was there, and none beside it.
TEST_F(ScreenImageTest, GetAndPutAgreeWithTheByteLayoutOverAnyBackground) {
  for (const int width : {1, 7, 8, 9, 37, 640}) {
    SCOPED_TRACE("width " + std::to_string(width));
    SetGraphicsMode();
    const Picture picture = Pattern(width, 3);
    DrawPicture(picture, 0, 10);
    ImageArray array(2000);
    GetImage(0, 10, width - 1, 12, array, 5);
    const std::vector<std::uint16_t> expected =
        platform::BytesToWords(platform::EncodeImage(picture));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), array.words.begin() + 5));
    std::fill(Screen().pages[0].begin(), Screen().pages[0].end(), std::uint8_t{15});
    PutImage(640 - width, 300, array, 5);
    EXPECT_EQ(ReadScreen(640 - width, 300, width, 3).pixels, picture.pixels);
    EXPECT_EQ(ReadScreen(0, 299, 640, 1).pixels, std::vector<std::uint8_t>(640, 15));
    EXPECT_EQ(ReadScreen(0, 303, 640, 1).pixels, std::vector<std::uint8_t>(640, 15));
    if (width < 640) {
      EXPECT_EQ(Screen().Pixel(639 - width, 301), 15);
    }
  }
}

TEST_F(ScreenImageTest, AFullWidthRowTakesFourTimesEightyBytes) {
  const Picture picture = Pattern(640, 2);
  DrawPicture(picture, 0, 0);
  ImageArray array(2 + 4 * 80);  // exactly one 640 x 2 image
  GetImage(0, 0, 639, 1, array, 0);
  EXPECT_EQ(array.words[0], 640);
  EXPECT_EQ(array.words[1], 2);
  EXPECT_EQ(platform::WordsToBytes(array.words), platform::EncodeImage(picture));
  SetGraphicsMode();
  PutImage(0, 348, array, 0);
  EXPECT_EQ(ReadScreen(0, 348, 640, 2).pixels, picture.pixels);
}

// A DOS drive in a temporary directory, with a PICS directory on it.
class ImageFileTest : public ScreenImageTest {
 protected:
  void SetUp() override {
    ScreenImageTest::SetUp();
    std::string dir_template = (fs::temp_directory_path() / "dropline-image-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
    root_ = dir_template;
    fs::create_directory(root_ / "PICS");
    setenv("DROPLINE_DRIVE", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("DROPLINE_DRIVE");
    fs::remove_all(root_);
  }

 public:
  void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(root_ / "PICS" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // A FIFO that nobody writes to: opening it to read would wait for ever.
  void MakeFifo(const std::string& name) {
    ASSERT_EQ(::mkfifo((root_ / "PICS" / name).c_str(), 0600), 0);
  }
  void MakeDirectory(const std::string& name) { fs::create_directory(root_ / "PICS" / name); }
  void RemoveFile(const std::string& name) { fs::remove(root_ / "PICS" / name); }

 private:
  fs::path root_;
};

TEST_F(ImageFileTest, LoadsTheDataIntoTheStartOfTheArray) {
  Bytes data = platform::EncodeImage(NinePixelRow());
  const Bytes second = platform::EncodeImage(Pattern(3, 2));
  data.insert(data.end(), second.begin(), second.end());
  Bytes file = platform::MakeImageFile(data);
  file.push_back(0x1A);  // a trailing end-of-file mark is not data
  WriteFile("board.001", file);

  ImageArray array(40);
  array.words.assign(40, 0x7777);
  LoadImageFile("\\pics\\BOARD.001", array);
  EXPECT_EQ(array.source_path, "\\pics\\BOARD.001");
  const std::vector<std::uint16_t> expected = platform::BytesToWords(data);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), array.words.begin()));
  EXPECT_EQ(array.words[expected.size()], 0x7777);  // past the data: unchanged
  PutImage(10, 20, array, 0);
  PutImage(30, 40, array, data.size() / 2 - second.size() / 2);
  EXPECT_EQ(ReadScreen(10, 20, 9, 1).pixels, NinePixelRow().pixels);
  EXPECT_EQ(ReadScreen(30, 40, 3, 2).pixels, Pattern(3, 2).pixels);
}

TEST_F(ImageFileTest, AnOddLengthChangesOnlyTheLowByteOfTheLastWord) {
  WriteFile("ODD.FCE", platform::MakeImageFile(Bytes{0x01, 0x02, 0x03}));
  ImageArray array(3);
  array.words.assign(3, 0xABCD);
  LoadImageFile("\\PICS\\ODD.FCE", array);
  EXPECT_EQ(array.words, (std::vector<std::uint16_t>{0x0201, 0xAB03, 0xABCD}));
}

// A picture read once and unchanged since may come from the decoded files kept in memory; any
// change to the file is seen at the next load, a removed file fails as ever. The file is left
// to settle each time (a file changed in the last second is always read again, so only a
// settled one can come from memory).
TEST_F(ImageFileTest, AFileReadBeforeIsReadAgainOnceItChanges) {
  const Bytes first = platform::EncodeImage(Pattern(3, 2));
  Bytes second = first;
  second.back() ^= 0xFF;  // the same size, another last byte
  WriteFile("KEPT.PIC", platform::MakeImageFile(first));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto load = [] {
    ImageArray array(20);
    LoadImageFile("\\PICS\\KEPT.PIC", array);
    return array.words;
  };
  const std::vector<std::uint16_t> expected_first = platform::BytesToWords(first);
  EXPECT_TRUE(std::equal(expected_first.begin(), expected_first.end(), load().begin()));
  EXPECT_TRUE(std::equal(expected_first.begin(), expected_first.end(), load().begin()));

  // Changed: read again at once, and still the new bytes once the change has settled.
  WriteFile("KEPT.PIC", platform::MakeImageFile(second));
  const std::vector<std::uint16_t> expected_second = platform::BytesToWords(second);
  EXPECT_TRUE(std::equal(expected_second.begin(), expected_second.end(), load().begin()));
  WriteFile("KEPT.PIC", platform::MakeImageFile(first));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(std::equal(expected_first.begin(), expected_first.end(), load().begin()));

  RemoveFile("KEPT.PIC");
  try {
    load();
    ADD_FAILURE() << "no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "File not found");
  }
}

// A file changed less than a second ago is read again at every load: while it keeps its bytes
// each load gives them, and a change in that second is seen at the next load, back and forth.
TEST_F(ImageFileTest, AFileNotSettledGivesItsBytesAsTheyAreAtEachLoad) {
  const Bytes first = platform::EncodeImage(Pattern(3, 2));
  Bytes second = first;
  second.front() ^= 0x5A;  // the same size, another first byte
  const auto load = [] {
    ImageArray array(20);
    array.words.assign(20, 0x7777);
    LoadImageFile("\\PICS\\FRESH.PIC", array);
    return array.words;
  };
  const auto expected = [](const Bytes& data) {
    std::vector<std::uint16_t> words = platform::BytesToWords(data);
    words.resize(20, 0x7777);
    return words;
  };
  WriteFile("FRESH.PIC", platform::MakeImageFile(first));
  EXPECT_EQ(load(), expected(first));
  EXPECT_EQ(load(), expected(first));
  WriteFile("FRESH.PIC", platform::MakeImageFile(second));
  EXPECT_EQ(load(), expected(second));
  EXPECT_EQ(load(), expected(second));
  WriteFile("FRESH.PIC", platform::MakeImageFile(first));
  EXPECT_EQ(load(), expected(first));
}

struct FaultCase {
  const char* name;
  std::function<void(ImageFileTest&)> prepare;
  std::function<void()> act;
  const char* message;
  const char* path;
};

class ImageFaultTest : public ImageFileTest, public ::testing::WithParamInterface<FaultCase> {};

// Every fault is fatal with its message and the file; the screen and the array are as before.
TEST_P(ImageFaultTest, FailsWithTheMessageAndThePath) {
  const FaultCase& c = GetParam();
  if (c.prepare) c.prepare(*this);
  DrawLine(0, 0, 639, 349, 5, LineKind::FilledBox);
  const platform::Page before = Screen().pages[0];
  try {
    c.act();
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.path, c.path);
  }
  EXPECT_EQ(Screen().pages[0], before);
}

// A file whose data is one image of the given size and only `data_bytes` of its bytes.
void ImageOfSize(ImageFileTest& test, const std::string& name, int width, int height,
                 std::size_t data_bytes) {
  Bytes data = platform::EncodeImage(Pattern(width, height));
  data.resize(data_bytes);
  test.WriteFile(name, platform::MakeImageFile(data));
}

void LoadInto(const char* path, std::size_t words) {
  ImageArray array(words);
  array.words.assign(words, 0x5555);
  try {
    LoadImageFile(path, array);
  } catch (...) {
    EXPECT_TRUE(array.source_path.empty());
    EXPECT_EQ(array.words, std::vector<std::uint16_t>(words, 0x5555));
    throw;
  }
}

void LoadAndPut(const char* path, int x, int y, std::size_t first_word = 0) {
  ImageArray array(100);
  LoadImageFile(path, array);
  PutImage(x, y, array, first_word);
}

INSTANTIATE_TEST_SUITE_P(
    Image, ImageFaultTest,
    ::testing::Values(
        FaultCase{"MissingFile", nullptr, [] { LoadInto("\\PICS\\NONE.001", 100); },
                  "File not found", "\\PICS\\NONE.001"},
        FaultCase{"MissingDirectory", nullptr, [] { LoadInto("\\NODIR\\BOARD.001", 100); },
                  "Path not found", "\\NODIR\\BOARD.001"},
        FaultCase{"BadFirstByte",
                  [](ImageFileTest& test) {
                    test.WriteFile("BAD.001", {0xFE, 0, 0, 0, 0, 2, 0, 1, 2});
                  },
                  [] { LoadInto("\\PICS\\BAD.001", 100); }, "Bad file mode", "\\PICS\\BAD.001"},
        FaultCase{"EmptyFile", [](ImageFileTest& test) { test.WriteFile("EMPTY.001", {}); },
                  [] { LoadInto("\\PICS\\EMPTY.001", 100); }, "Bad file mode", "\\PICS\\EMPTY.001"},
        FaultCase{"FifoInPlaceOfThePicture", [](ImageFileTest& test) { test.MakeFifo("FIFO.001"); },
                  [] { LoadInto("\\PICS\\FIFO.001", 100); }, "Path/File access error",
                  "\\PICS\\FIFO.001"},
        FaultCase{"DirectoryInPlaceOfThePicture",
                  [](ImageFileTest& test) { test.MakeDirectory("DIR.001"); },
                  [] { LoadInto("\\PICS\\DIR.001", 100); }, "Path/File access error",
                  "\\PICS\\DIR.001"},
        FaultCase{"ShortHeader",
                  [](ImageFileTest& test) {
                    test.WriteFile("HEAD.001", {0xFD, 0, 0});
                  },
                  [] { LoadInto("\\PICS\\HEAD.001", 100); }, "Bad image file", "\\PICS\\HEAD.001"},
        FaultCase{"ShorterThanItsLength",
                  [](ImageFileTest& test) {
                    test.WriteFile("SHORT.001", {0xFD, 0, 0, 0, 0, 20, 0, 1, 2});
                  },
                  [] { LoadInto("\\PICS\\SHORT.001", 100); }, "Bad image file",
                  "\\PICS\\SHORT.001"},
        FaultCase{"LongerThanTheArray",
                  [](ImageFileTest& test) {
                    test.WriteFile("BIG.FCE", platform::MakeImageFile(Bytes(21, 7)));
                  },
                  [] { LoadInto("\\PICS\\BIG.FCE", 10); }, "Bad image file", "\\PICS\\BIG.FCE"},
        FaultCase{"BeyondTheRightEdge",
                  [](ImageFileTest& test) { ImageOfSize(test, "WIDE.001", 20, 2, 4 + 4 * 2 * 3); },
                  [] { LoadAndPut("\\PICS\\WIDE.001", 621, 0); }, "Image reaches beyond the screen",
                  "\\PICS\\WIDE.001"},
        FaultCase{"BeyondTheBottomEdge",
                  [](ImageFileTest& test) { ImageOfSize(test, "TALL.001", 8, 5, 4 + 4 * 5); },
                  [] { LoadAndPut("\\PICS\\TALL.001", 0, 346); }, "Image reaches beyond the screen",
                  "\\PICS\\TALL.001"},
        FaultCase{"LeftOfTheScreen",
                  [](ImageFileTest& test) { ImageOfSize(test, "LEFT.001", 8, 5, 4 + 4 * 5); },
                  [] { LoadAndPut("\\PICS\\LEFT.001", -1, 0); }, "Image reaches beyond the screen",
                  "\\PICS\\LEFT.001"},
        // Its size words claim 100 x 100 pixels; the array of 100 words holds far fewer.
        FaultCase{"ArrayEndsBeforeTheImage",
                  [](ImageFileTest& test) { ImageOfSize(test, "CUT.FCE", 100, 100, 200); },
                  [] { LoadAndPut("\\PICS\\CUT.FCE", 0, 0); }, "Bad image", "\\PICS\\CUT.FCE"},
        FaultCase{"FirstWordPastTheArray",
                  [](ImageFileTest& test) { ImageOfSize(test, "ONE.FCE", 8, 1, 8); },
                  [] { LoadAndPut("\\PICS\\ONE.FCE", 0, 0, 99); }, "Bad image", "\\PICS\\ONE.FCE"},
        FaultCase{"ZeroSize", [](ImageFileTest& test) { ImageOfSize(test, "ZERO.FCE", 0, 4, 4); },
                  [] { LoadAndPut("\\PICS\\ZERO.FCE", 0, 0); }, "Bad image", "\\PICS\\ZERO.FCE"},
        FaultCase{"GetOutsideTheScreen", nullptr,
                  [] {
                    ImageArray array(1000);
                    GetImage(630, 10, 640, 20, array, 0);
                  },
                  "Illegal function call", ""},
        FaultCase{"GetIntoTooSmallAnArray", nullptr,
                  [] {
                    ImageArray array(9);  // a 16 x 2 image takes 10 words
                    GetImage(0, 0, 15, 1, array, 0);
                  },
                  "Illegal function call", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
