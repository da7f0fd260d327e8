/*
 * Checks how a page of 640 by 350 pixels is shown in a window of another size. PictureScale places
 * a 4:3 picture in the window and maps between window and page both ways, ChangedArea finds what
 * differs between two pages, and WindowPicture brings the window up to date through Take followed
 * by Show. The last test compares an SDL window surface with what PictureScale predicts, so its
 * result means little unless the mapping tests before it pass.
 */
#include "platform/sdl/window_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ega_screen.h"

namespace {

using platform::ChangedArea;
using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::Page;
using platform::PageArea;
using platform::PictureScale;

struct ScaleCase {
  int window_width, window_height;
  SDL_Rect picture;
};

TEST(PictureScale, ThePictureFillsTheLargestCentredFourByThreeArea) {
  // Sizes and offsets round down: at 1280 by 700 the width is 700 * 4 / 3 = 933 and the left bar
  // is (1280 - 933) / 2 = 173.
  const std::vector<ScaleCase> cases = {
      {640, 480, {0, 0, 640, 480}},    {1280, 960, {0, 0, 1280, 960}},
      {1280, 700, {173, 0, 933, 700}},  // bars beside
      {800, 1000, {0, 200, 800, 600}},  // bars above and below
      {641, 350, {87, 0, 466, 350}},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.window_width) + " x " + std::to_string(c.window_height));
    const PictureScale scale(c.window_width, c.window_height);
    const SDL_Rect p = scale.picture();
    EXPECT_EQ(p.x, c.picture.x);
    EXPECT_EQ(p.y, c.picture.y);
    EXPECT_EQ(p.w, c.picture.w);
    EXPECT_EQ(p.h, c.picture.h);

    // Nearest neighbour: a window at least as large as the page shows every page column and
    // row, in order, each as a run of window pixels that differ in length by at most one; a
    // smaller one shows page pixels in order, none twice.
    auto check_runs = [](auto page_of, int size, int page_size) {
      // Counts for each page column or row how many window pixels show it. With 933 pixels for 640
      // columns the runs are 1 or 2 long; with 1280 they are all 2.
      std::vector<int> run(static_cast<std::size_t>(page_size), 0);
      const bool larger = size >= page_size;
      int previous = 0;
      for (int i = 0; i < size; ++i) {
        const int at = page_of(i);
        ASSERT_LT(at, page_size);
        if (i > 0) {
          ASSERT_GE(at, previous + (larger ? 0 : 1));
          if (larger) {
            ASSERT_LE(at, previous + 1);
          }
        }
        ++run[static_cast<std::size_t>(at)];
        previous = at;
      }
      EXPECT_EQ(page_of(0), 0);
      if (larger) {
        EXPECT_EQ(previous, page_size - 1);
        const auto [shortest, longest] = std::minmax_element(run.begin(), run.end());
        EXPECT_GE(*shortest, 1);
        EXPECT_LE(*longest - *shortest, 1);
      }
    };
    // PageColumn and PageRow count from the picture's own corner, not the window's, so the range
    // is the picture's width or height.
    check_runs([&](int x) { return scale.PageColumn(x); }, p.w, kScreenWidth);
    check_runs([&](int y) { return scale.PageRow(y); }, p.h, kScreenHeight);
  }
}

TEST(PictureScale, TheWindowAreaOfAPageAreaIsExactlyThePixelsThatShowIt) {
  const PictureScale scale(1280, 700);
  const SDL_Rect p = scale.picture();
  const std::vector<PageArea> areas = {
      {0, 0, 0, 0}, {639, 349, 639, 349}, {100, 7, 105, 20}, {0, 0, 639, 349}};
  for (const PageArea& area : areas) {
    const SDL_Rect w = scale.WindowArea(area);
    for (int x = 0; x < p.w; ++x) {
      const bool inside = x + p.x >= w.x && x + p.x < w.x + w.w;
      const int column = scale.PageColumn(x);
      // Checked in both directions: an area too small would miss window pixels that show the page
      // area, one too large would take in pixels of other columns.
      EXPECT_EQ(inside, column >= area.left && column <= area.right) << "window column " << x;
    }
    for (int y = 0; y < p.h; ++y) {
      const bool inside = y + p.y >= w.y && y + p.y < w.y + w.h;
      const int row = scale.PageRow(y);
      EXPECT_EQ(inside, row >= area.top && row <= area.bottom) << "window row " << y;
    }
  }
}

// A click on any window pixel that shows a page pixel is a click on that page pixel; the bars
// around the picture take none.
TEST(PictureScale, AClickIsOnThePagePixelTheWindowShowsThere) {
  // In all four windows the picture is at least 640 by 350, so each page pixel has a window pixel
  // to click on. The first two scale by uneven steps and have bars.
  for (const auto& [width, height] : {std::pair{1280, 700}, {800, 1000}, {1280, 960}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const PictureScale scale(width, height);
    for (const Click page : {Click{0, 0}, Click{639, 349}, Click{45, 312}, Click{76, 39},
                             Click{355, 349}, Click{320, 175}}) {
      const SDL_Rect shown = scale.WindowArea({page.x, page.y, page.x, page.y});
      ASSERT_GT(shown.w, 0);
      ASSERT_GT(shown.h, 0);
      // The loop goes one pixel beyond the area on each side, where a click must give another page
      // pixel or, in the bars, none.
      for (int y = shown.y - 1; y <= shown.y + shown.h; ++y) {
        for (int x = shown.x - 1; x <= shown.x + shown.w; ++x) {
          const bool inside =
              x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h;
          const std::optional<Click> click = scale.PageClick(x, y);
          if (inside) {
            EXPECT_EQ(click, page) << "window pixel " << x << ", " << y;
          } else {
            EXPECT_NE(click, page) << "window pixel " << x << ", " << y;
          }
        }
      }
    }
    const SDL_Rect p = scale.picture();
    // Points just past each edge of the picture: p.x + p.w and p.y + p.h are the first column and
    // row no longer inside it.
    for (const auto& [x, y] : {std::pair{p.x - 1, p.y},
                               {p.x, p.y - 1},
                               {p.x + p.w, p.y},
                               {p.x, p.y + p.h},
                               {-1, -1},
                               {width, height}}) {
      EXPECT_EQ(scale.PageClick(x, y), std::nullopt) << "window pixel " << x << ", " << y;
    }
  }
}

std::uint8_t& At(Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

TEST(ChangedArea, IsTheBoundingBoxOfThePixelsThatDiffer) {
  Page before{};
  Page after{};
  // Equal pages give no area instead of an empty one.
  EXPECT_FALSE(ChangedArea(before, after).has_value());

  At(after, 639, 349) = 3;
  std::optional<PageArea> area = ChangedArea(before, after);
  ASSERT_TRUE(area.has_value());
  EXPECT_EQ(area->left, 639);
  EXPECT_EQ(area->top, 349);
  EXPECT_EQ(area->right, 639);
  EXPECT_EQ(area->bottom, 349);

  // The edges of the box may come from different pixels: left 20 and top 5 from this one, right
  // 639 and bottom 349 from the corner set before.
  At(after, 20, 5) = 1;
  At(after, 400, 9) = 2;
  area = ChangedArea(before, after);
  ASSERT_TRUE(area.has_value());
  EXPECT_EQ(area->left, 20);
  EXPECT_EQ(area->top, 5);
  EXPECT_EQ(area->right, 639);
  EXPECT_EQ(area->bottom, 349);
}

// A window of SDL's dummy video driver: a real window surface in memory, no display needed.
class WindowPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the hint when the video subsystem starts, so it has to be set first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("test", 0, 0, 1000, 700, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp has failed, so there may be no window.
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Every window pixel is the palette colour of the page pixel it lies over, black outside.
  void ExpectWindowShows(const Page& page, const PictureScale& scale) {
    // Fetched anew on each call, because a resize makes the earlier window surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const SDL_Rect p = scale.picture();
    int wrong = 0;
    for (int y = 0; y < surface->h; ++y) {
      // pitch is the row length in bytes and can exceed the width times 4, so rows are stepped in
      // bytes before the cast to pixels.
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < surface->w; ++x) {
        const bool in_picture = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
        const int colour =
            in_picture ? page[static_cast<std::size_t>(scale.PageRow(y - p.y)) * kScreenWidth +
                              static_cast<std::size_t>(scale.PageColumn(x - p.x))]
                       : 0;
        const platform::Rgb want = platform::kEgaPalette[static_cast<std::size_t>(colour)];
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(row[x], surface->format, &r, &g, &b);
        if (r != want.r || g != want.g || b != want.b) {
          // Each wrong pixel is counted but only the first three are named, as a shifted picture
          // could give hundreds of thousands.
          if (++wrong <= 3) ADD_FAILURE() << "window pixel " << x << ", " << y << " is wrong";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  SDL_Window* window_ = nullptr;
};

TEST_F(WindowPictureTest, TheWindowShowsThePageScaledAfterWholeAndPartialUpdates) {
  Page page{};
  // The pattern changes by 7 from column to column and by 3 from row to row, modulo 16, so a
  // picture shifted by one page pixel either way is noticed.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      At(page, x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
  }
  platform::WindowPicture picture(window_);
  picture.Take(page);
  ASSERT_TRUE(picture.Show());
  EXPECT_FALSE(picture.pending());
  // Here the picture is 933 by 700 at x 33, so the bars are checked as well.
  const PictureScale scale(1000, 700);
  ExpectWindowShows(page, scale);

  // Small changes, at a corner and inside, are redrawn in place and nothing else moves.
  At(page, 639, 349) = 15;
  for (int y = 200; y <= 205; ++y) {
    for (int x = 100; x <= 110; ++x) At(page, x, y) = 14;
  }
  // Take makes the change pending; the window is compared only after Show.
  picture.Take(page);
  EXPECT_TRUE(picture.pending());
  ASSERT_TRUE(picture.Show());
  ExpectWindowShows(page, scale);

  // A changed window size draws the whole picture at the new scale.
  SDL_SetWindowSize(window_, 640, 480);
  // No new page is taken here, so Invalidate is what asks the next Show for a full redraw, now at
  // 640 by 480 and without bars.
  picture.Invalidate();
  ASSERT_TRUE(picture.Show());
  ExpectWindowShows(page, PictureScale(640, 480));
}

}  // namespace
