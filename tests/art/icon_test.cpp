// The program's icon as the desktop and the window get it: the PNGs of the build's icon theme
// folder, read with libpng as an icon loader reads them, and the C++ source of the window's icon.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/colours.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/png/png_file.h"
#include "platform/window_icon.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

using test_support::RunTool;

namespace fs = std::filesystem;
using platform::kIconTransparent;
using platform::Picture;

const fs::path kIconTheme = fs::path(DROPLINE_BUILD_DIR) / "icons" / "hicolor";
const std::string kArt = DROPLINE_BUILD_DIR "/dropline-art";

constexpr std::array<int, 6> kSizes = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;
constexpr int kYellowPieces = 5;
constexpr std::uint8_t kOpaque = 255;

fs::path IconFile(const fs::path& theme, int size) {
  const std::string square = std::to_string(size) + "x" + std::to_string(size);
  return theme / square / "apps" / "dropline.png";
}

// A PNG decoded by libpng to RGBA, and whether the file itself is a palette image.
struct RgbaFile {
  int width = 0;
  int height = 0;
  bool palette = false;
  unsigned palette_entries = 0;
  std::vector<std::uint8_t> rgba;
};

std::optional<RgbaFile> ReadRgba(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  RgbaFile file;
  file.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  file.palette_entries = image.colormap_entries;
  image.format = PNG_FORMAT_RGBA;
  file.width = static_cast<int>(image.width);
  file.height = static_cast<int>(image.height);
  file.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, file.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return file;
}

// The palette number of an opaque colour; nullopt for one outside the 16.
std::optional<std::uint8_t> EgaColour(const std::uint8_t* rgb) {
  for (std::size_t i = 0; i < platform::kEgaPalette.size(); ++i) {
    const platform::Rgb c = platform::kEgaPalette[i];
    if (c.r == rgb[0] && c.g == rgb[1] && c.b == rgb[2]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// An icon file as palette numbers, kIconTransparent where it is transparent. Fails the test
// (and gives nullopt) for a file that is not a 16-colour palette PNG, or for a pixel that is
// half transparent or not one of the EGA colours.
std::optional<Picture> ReadIcon(const fs::path& path) {
  const std::optional<RgbaFile> file = ReadRgba(path);
  if (!file) {
    ADD_FAILURE() << path << " cannot be read as a PNG";
    return std::nullopt;
  }
  EXPECT_TRUE(file->palette) << path << " is not a palette PNG";
  EXPECT_LE(file->palette_entries, 16u) << path;
  Picture picture{file->width, file->height, {}};
  for (int i = 0; i < file->width * file->height; ++i) {
    const std::uint8_t* rgba = file->rgba.data() + 4 * i;
    const int x = i % file->width, y = i / file->width;
    if (rgba[3] == 0) {
      picture.pixels.push_back(kIconTransparent);
      continue;
    }
    const std::optional<std::uint8_t> colour = EgaColour(rgba);
    if (rgba[3] != kOpaque || !colour || *colour == kIconTransparent) {
      ADD_FAILURE() << path << ": pixel " << x << "," << y << " is neither transparent nor an "
                    << "EGA colour of the icon (alpha " << int{rgba[3]} << ")";
      return std::nullopt;
    }
    picture.pixels.push_back(*colour);
  }
  return picture;
}

int Count(const Picture& icon, int colour) {
  return static_cast<int>(std::count(icon.pixels.begin(), icon.pixels.end(), colour));
}

// The areas of one colour, as lists of pixels: 4-connected, or 8-connected with `diagonal` so
// that a thin slanting line is one area.
std::vector<std::vector<std::pair<int, int>>> Areas(const Picture& icon, int colour,
                                                    bool diagonal = false) {
  std::vector<bool> seen(icon.pixels.size(), false);
  std::vector<std::vector<std::pair<int, int>>> areas;
  for (int start = 0; start < static_cast<int>(icon.pixels.size()); ++start) {
    if (seen[start] || icon.pixels[start] != colour) continue;
    std::vector<std::pair<int, int>> area, pending{{start % icon.width, start / icon.width}};
    seen[start] = true;
    while (!pending.empty()) {
      const auto [x, y] = pending.back();
      pending.pop_back();
      area.emplace_back(x, y);
      for (const auto& [dx, dy] :
           {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        if (!diagonal && dx != 0 && dy != 0) continue;
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= icon.width || ny >= icon.height) continue;
        const int n = ny * icon.width + nx;
        if (seen[n] || icon.pixels[n] != colour) continue;
        seen[n] = true;
        pending.emplace_back(nx, ny);
      }
    }
    areas.push_back(std::move(area));
  }
  return areas;
}

class IconTest : public testing::TestWithParam<int> {};

TEST_P(IconTest, IsASquareSixteenColourPngTransparentOnlyAroundTheBoard) {
  const int size = GetParam();
  const std::optional<Picture> icon = ReadIcon(IconFile(kIconTheme, size));
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->width, size);
  ASSERT_EQ(icon->height, size);
  for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
    EXPECT_EQ(icon->At(x, y), kIconTransparent) << "corner " << x << "," << y;
  }
  // Every transparent pixel is open to the edge: none shows through the board.
  for (const auto& area : Areas(*icon, kIconTransparent)) {
    const bool at_edge = std::any_of(area.begin(), area.end(), [size](const auto& p) {
      return p.first == 0 || p.second == 0 || p.first == size - 1 || p.second == size - 1;
    });
    EXPECT_TRUE(at_edge) << "a hole in the board at " << area.front().first << ","
                         << area.front().second;
  }
  EXPECT_LT(Count(*icon, kIconTransparent), size * size / 8) << "the board fills the icon";
}

TEST_P(IconTest, ShowsTheBlueBoardFiveYellowPiecesAndTheLitFourOfLightRed) {
  const int size = GetParam();
  const std::optional<Picture> icon = ReadIcon(IconFile(kIconTheme, size));
  ASSERT_TRUE(icon.has_value());
  // A piece at least a ninth of the icon across: a few pixels at 16, hundreds at 256.
  const int piece = size * size / 81;
  EXPECT_GT(Count(*icon, kBlue) + Count(*icon, kLightBlue), size * size / 4) << "the board";

  // Each yellow piece a disc of its own: a shrunken or blurred copy would merge or lose them.
  const auto yellow = Areas(*icon, kYellow);
  EXPECT_EQ(static_cast<int>(yellow.size()), kYellowPieces);
  for (const auto& area : yellow) {
    EXPECT_GE(static_cast<int>(area.size()), piece)
        << "yellow piece at " << area.front().first << "," << area.front().second;
  }

  // Light red in each cell of the rising diagonal of the 4 x 4 board.
  const int cell = size / 4;
  for (int i = 0; i < 4; ++i) {
    const int left = i * cell, top = (3 - i) * cell;
    int red = 0;
    for (int y = top; y < top + cell; ++y) {
      for (int x = left; x < left + cell; ++x) red += icon->At(x, y) == kLightRed;
    }
    EXPECT_GE(red, piece / 2) << "piece " << i + 1 << " of the four";
  }

  // The white line through them: one stroke along the rising diagonal over half the icon.
  const auto white = Areas(*icon, kWhite, true);
  const bool line = std::any_of(white.begin(), white.end(), [size](const auto& area) {
    int x_min = size, x_max = -1;
    for (const auto& [x, y] : area) {
      if (std::abs(x + y - (size - 1)) > size / 8) return false;
      x_min = std::min(x_min, x);
      x_max = std::max(x_max, x);
    }
    return x_max - x_min >= size / 2;
  });
  EXPECT_TRUE(line) << "no white line along the rising diagonal";
}

INSTANTIATE_TEST_SUITE_P(EverySize, IconTest, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<int>& param_info) {
                           return std::to_string(param_info.param) + "px";
                         });

// The picture of a generated icon source: its rows of hex digits, one quoted string a line.
Picture PictureInSource(const std::string& source) {
  Picture picture;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close <= open + 1) continue;
    const std::string row = line.substr(open + 1, close - open - 1);
    if (row.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
    picture.width = static_cast<int>(row.size());
    ++picture.height;
    for (const char digit : row) {
      picture.pixels.push_back(
          static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10));
    }
  }
  return picture;
}

TEST(IconGeneratorTest, WindowIconSourceHoldsThe64PixelIconAndTheWindowGetsItsColours) {
  const test_support::TempDir dir;
  const fs::path theme = dir.path() / "hicolor", source = dir.path() / "generated" / "icon.cpp";
  std::string error;
  ASSERT_EQ(RunTool({kArt, "--icons", theme, source}, error), 0) << error;
  for (const int size : kSizes) {
    EXPECT_EQ(test_support::ReadWholeFile(IconFile(theme, size)),
              test_support::ReadWholeFile(IconFile(kIconTheme, size)))
        << "the build's " << size << " px icon is not what the generator draws";
  }

  const Picture in_source = PictureInSource(test_support::ReadWholeFile(source));
  const std::optional<Picture> png = ReadIcon(IconFile(theme, kWindowIconSize));
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(in_source.width, kWindowIconSize);
  ASSERT_EQ(in_source.height, kWindowIconSize);
  EXPECT_EQ(in_source.pixels, png->pixels);

  // What the window is given, word by word, is what libpng reads from the icon file.
  const std::optional<RgbaFile> rgba = ReadRgba(IconFile(theme, kWindowIconSize));
  ASSERT_TRUE(rgba.has_value());
  const std::vector<std::uint32_t> argb = platform::IconArgbPixels(in_source);
  ASSERT_EQ(argb.size(), in_source.pixels.size());
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint8_t* p = rgba->rgba.data() + 4 * i;
    const std::uint32_t expected = p[3] == 0
                                       ? 0
                                       : std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 |
                                             std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]};
    ASSERT_EQ(argb[i], expected) << "pixel " << i % kWindowIconSize << "," << i / kWindowIconSize;
  }
}

TEST(IconGeneratorTest, RefusesBadArgumentsAndUnwritableFoldersNamingThem) {
  const test_support::TempDir dir;
  const fs::path blocker = dir.path() / "file";
  test_support::WriteWholeFile(blocker, "x");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string named;  // in standard error
  };
  const Case cases[] = {
      {{"--icons", dir.path()}, 2, "usage"},
      {{"--icons", dir.path(), "a.cpp", "--preview"}, 2, "usage"},
      {{"--icons", blocker / "hicolor", dir.path() / "icon.cpp"},
       1,
       (blocker / "hicolor").string()},
      {{"--icons", dir.path() / "hicolor", blocker / "icon.cpp"}, 1, blocker.string()},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {kArt};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    std::string error;
    EXPECT_EQ(RunTool(command, error), c.status) << c.named;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.named << ": " << error;
  }
}

TEST(IconPngTest, OnlyTheChosenPaletteNumberIsTransparent) {
  const test_support::TempDir dir;
  const fs::path path = dir.path() / "stripes.png";
  Picture stripes{16, 2, {}};
  for (int i = 0; i < 32; ++i) stripes.pixels.push_back(static_cast<std::uint8_t>(i % 16));
  for (const int transparent : {0, 5, 15}) {
    platform::WritePng(path.string(), stripes, transparent);
    const std::optional<RgbaFile> file = ReadRgba(path);
    ASSERT_TRUE(file.has_value());
    for (int i = 0; i < 32; ++i) {
      const std::uint8_t* rgba = file->rgba.data() + 4 * i;
      EXPECT_EQ(rgba[3], i % 16 == transparent ? 0 : kOpaque) << "colour " << i % 16;
      if (rgba[3] != 0) {
        EXPECT_EQ(EgaColour(rgba), i % 16);
      }
    }
  }
  for (const int bad : {-1, 16}) {
    const fs::path refused = dir.path() / "refused.png";
    try {
      platform::WritePng(refused.string(), stripes, bad);
      ADD_FAILURE() << "transparent colour " << bad << " accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.path, refused.string());
    }
    EXPECT_FALSE(fs::exists(refused));
  }
}

}  // namespace
