/*
 * Scales the 640 x 350 page into a window and sends only what changed. Take compares each new page
 * with the latest one and widens the pending rectangle; Show draws that rectangle, or everything
 * when the whole picture is due, and then clears what was pending. PictureScale holds the mapping
 * in both directions: tables from window pixels to page pixels, and WindowArea for the way back.
 * It is rebuilt together with the colours whenever the window surface changes size or format, so
 * Draw can rely on both.
 */
#include "platform/sdl/window_picture.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The picture fills a 4:3 area, as the 640 x 350 EGA screen did on a 4:3 monitor.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

}  // namespace

std::optional<PageArea> ChangedArea(const Page& before, const Page& after) {
  std::optional<PageArea> area;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto row = static_cast<std::size_t>(y) * kScreenWidth;
    const auto b = before.begin() + static_cast<std::ptrdiff_t>(row);
    const auto a = after.begin() + static_cast<std::ptrdiff_t>(row);
    const auto first = std::mismatch(a, a + kScreenWidth, b);
    // Skipping equal rows also protects the backward search below, which has no bound of its own:
    // it stops because the row is known to hold a difference.
    if (first.first == a + kScreenWidth) continue;
    // The last differing pixel of the row, found from its end.
    int last = kScreenWidth - 1;
    while (a[last] == b[last]) --last;
    const int left = static_cast<int>(first.first - a);
    if (!area) {
      area = PageArea{left, y, last, y};
    } else {
      area->left = std::min(area->left, left);
      area->right = std::max(area->right, last);
      // Rows are visited from the top down, so the first differing row has fixed the top and each
      // later one is the new bottom.
      area->bottom = y;
    }
  }
  return area;
}

// Tries the full window width first and falls back to the full height. A 1000 x 600 window would
// need a height of 750, so the picture becomes 800 x 600 with a bar of 100 pixels on each side.
PictureScale::PictureScale(int window_width, int window_height) {
  int width = window_width;
  int height = width * kAspectHeight / kAspectWidth;
  if (height > window_height) {
    height = window_height;
    width = height * kAspectWidth / kAspectHeight;
  }
  // Rounding down can give 0 in a tiny window; at least one pixel keeps both tables from being
  // empty.
  width = std::max(width, 1);
  height = std::max(height, 1);
  picture_ = {(window_width - width) / 2, (window_height - height) / 2, width, height};
  page_column_.resize(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    page_column_[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long long>(x) * kScreenWidth / width);
  }
  page_row_.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    page_row_[static_cast<std::size_t>(y)] =
        static_cast<int>(static_cast<long long>(y) * kScreenHeight / height);
  }
}

SDL_Rect PictureScale::WindowArea(const PageArea& area) const {
  // Window pixel x shows page column floor(x * 640 / width): the first one at or past the
  // area's left edge, up to the first one past its right edge.
  auto first_at = [](int page_edge, int size, int page_size) {
    // Division rounded up, the inverse of the rounded-down tables. In a picture 800 wide, page
    // column 4 alone runs from 3839 / 640 = 5 up to, but not including, 4639 / 640 = 7, and window
    // pixels 5 and 6 do show column 4. In a picture smaller than the page the result can be empty.
    return static_cast<int>((static_cast<long long>(page_edge) * size + page_size - 1) / page_size);
  };
  const int x0 = first_at(area.left, picture_.w, kScreenWidth);
  const int x1 = first_at(area.right + 1, picture_.w, kScreenWidth);
  const int y0 = first_at(area.top, picture_.h, kScreenHeight);
  const int y1 = first_at(area.bottom + 1, picture_.h, kScreenHeight);
  return {picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
}

std::optional<Click> PictureScale::PageClick(int x, int y) const {
  x -= picture_.x;
  y -= picture_.y;
  // The tables are indexed without a check, so points outside the picture must be turned away
  // first.
  if (x < 0 || y < 0 || x >= picture_.w || y >= picture_.h) return std::nullopt;
  return Click{PageColumn(x), PageRow(y)};
}

void WindowPicture::Take(const Page& page) {
  if (std::optional<PageArea> area = ChangedArea(latest_, page)) {
    if (!changed_) {
      changed_ = area;
    } else {
      // Several pages may be taken between two calls of Show, so the areas are joined. The joined
      // rectangle may include unchanged pixels, which does no harm as they are drawn from the
      // latest page.
      changed_->left = std::min(changed_->left, area->left);
      changed_->top = std::min(changed_->top, area->top);
      changed_->right = std::max(changed_->right, area->right);
      changed_->bottom = std::max(changed_->bottom, area->bottom);
    }
    latest_ = page;
  }
}

bool WindowPicture::Show() {
  // The surface is asked for each time, since SDL replaces it when the window changes size.
  // Leaving here without one keeps everything pending for a later call.
  SDL_Surface* window_surface = SDL_GetWindowSurface(window_);
  if (window_surface == nullptr) return false;
  if (window_surface->w != surface_width_ || window_surface->h != surface_height_ ||
      window_surface->format->format != surface_format_) {
    surface_width_ = window_surface->w;
    surface_height_ = window_surface->h;
    surface_format_ = window_surface->format->format;
    canvas_.reset();
    // Draw writes 32-bit words, so any other pixel size needs the canvas in between; the blit then
    // converts the format.
    if (window_surface->format->BytesPerPixel != 4) {
      canvas_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface_width_, surface_height_, 32,
                                                   SDL_PIXELFORMAT_XRGB8888));
      if (!canvas_) return false;
    }
    scale_.emplace(surface_width_, surface_height_);
    const SDL_PixelFormat* format = canvas_ ? canvas_->format : window_surface->format;
    for (std::size_t i = 0; i < kEgaPalette.size(); ++i) {
      const Rgb c = kEgaPalette[i];
      colours_[i] = SDL_MapRGB(format, c.r, c.g, c.b);
    }
    // A new surface holds nothing drawn earlier, so sending only the changed part would leave the
    // rest undefined.
    whole_ = true;
  }
  SDL_Surface* surface = canvas_ ? canvas_.get() : window_surface;
  if (whole_) {
    // The bars beside or below the picture; the picture covers all the rest.
    const SDL_Rect p = scale_->picture();
    const SDL_Rect bars[] = {{0, 0, surface_width_, p.y},
                             {0, p.y + p.h, surface_width_, surface_height_ - p.y - p.h},
                             {0, p.y, p.x, p.h},
                             {p.x + p.w, p.y, surface_width_ - p.x - p.w, p.h}};
    for (const SDL_Rect& bar : bars) {
      // At least two of the bars are normally empty, and all four are when the window is exactly
      // 4:3.
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, colours_[0]);
    }
    Draw(surface, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
    if (canvas_) SDL_BlitSurface(canvas_.get(), nullptr, window_surface, nullptr);
    SDL_UpdateWindowSurface(window_);
  } else if (changed_) {
    Draw(surface, *changed_);
    SDL_Rect area = scale_->WindowArea(*changed_);
    if (canvas_) {
      // SDL_BlitSurface writes the clipped rectangle back into its target argument, so a copy is
      // passed and `area` stays as it was for the update below.
      SDL_Rect to = area;
      SDL_BlitSurface(canvas_.get(), &area, window_surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
  whole_ = false;
  changed_.reset();
  return true;
}

void WindowPicture::Resend() {
  if (surface_width_ == 0) return;  // nothing drawn yet
  whole_ = false;
  SDL_Surface* window_surface = SDL_GetWindowSurface(window_);
  if (window_surface == nullptr) return;
  if (window_surface->w != surface_width_ || window_surface->h != surface_height_) {
    // Set before the call so that the picture stays pending if Show fails.
    whole_ = true;
    Show();
    return;
  }
  // Changes taken since the last Show are not in what is sent here, so `changed_` is left for Show
  // to handle.
  if (canvas_) SDL_BlitSurface(canvas_.get(), nullptr, window_surface, nullptr);
  SDL_UpdateWindowSurface(window_);
}

void WindowPicture::Draw(SDL_Surface* surface, const PageArea& area) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const SDL_Rect target = scale_->WindowArea(area);
  const SDL_Rect picture = scale_->picture();
  // Read after the lock, because a surface that needs locking has valid pixels only while locked.
  auto* const pixels = static_cast<std::uint8_t*>(surface->pixels);
  // A window row that shows the same page row as the one above it is a copy of that one: each
  // page row is scaled once, however many window rows show it.
  int page_row_above = -1;
  // Set before its first use: no page row has index -1, so the first window row is always scaled,
  // not copied.
  const Uint32* row_above = nullptr;
  for (int y = target.y; y < target.y + target.h; ++y) {
    const int page_row_index = scale_->PageRow(y - picture.y);
    // The pitch counts bytes, not pixels, so the row offset is added before the cast.
    auto* out = reinterpret_cast<Uint32*>(pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    if (page_row_index == page_row_above) {
      // With a picture 600 high, window rows 0 and 1 both show page row 0, so row 1 is copied; row
      // 2 gives 700 / 600 = 1 and is scaled anew.
      std::memcpy(out + target.x, row_above + target.x,
                  static_cast<std::size_t>(target.w) * sizeof(Uint32));
      continue;
    }
    const std::uint8_t* page_row =
        latest_.data() + static_cast<std::size_t>(page_row_index) * kScreenWidth;
    for (int x = target.x; x < target.x + target.w; ++x) {
      // The mask keeps the index within the 16 colours.
      out[x] = colours_[page_row[scale_->PageColumn(x - picture.x)] & 0x0F];
    }
    page_row_above = page_row_index;
    row_above = out;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace platform
