#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/keyboard.h"
#include "platform/sdl/unique_surface.h"

namespace platform {

// A rectangle of the 640 x 350 page, edges included.
struct PageArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The part of `after` that differs from `before`, or nullopt when they are the same.
std::optional<PageArea> ChangedArea(const Page& before, const Page& after);

// Where the page's columns and rows fall in a window: the picture fills the largest 4:3 area
// that fits, centred (black bars beside or below it), every window pixel showing the page
// pixel it lies over (nearest neighbour, no blending).
class PictureScale {
 public:
  PictureScale(int window_width, int window_height);

  SDL_Rect picture() const { return picture_; }
  // The page pixel that window pixel (x, y) of the picture area shows, counted from the
  // picture's corner.
  int PageColumn(int x) const { return page_column_[static_cast<std::size_t>(x)]; }
  int PageRow(int y) const { return page_row_[static_cast<std::size_t>(y)]; }
  // The window pixels that show the page area, in window coordinates.
  SDL_Rect WindowArea(const PageArea& area) const;
  // A click at window pixel (x, y) as a click at the page pixel shown there; nullopt in the
  // bars beside or below the picture.
  std::optional<Click> PageClick(int x, int y) const;

 private:
  SDL_Rect picture_{};
  std::vector<int> page_column_;
  std::vector<int> page_row_;
};

// Page 0 in the window: drawn by the program itself into the window's own surface, and only
// the part that changed is scaled and sent, so a moved pointer costs a few thousand pixels, not
// the whole window. No renderer, no texture.
class WindowPicture {
 public:
  explicit WindowPicture(SDL_Window* window) : window_(window) {}

  // Takes the page as it is now; remembers what changed since the window last showed it.
  void Take(const Page& page);
  // The window lost what it showed (exposed) or changed size: everything goes again.
  void Invalidate() { whole_ = true; }
  bool pending() const { return whole_ || changed_.has_value(); }
  // Puts what is pending in the window. False when the window has no surface to draw in.
  bool Show();
  // Sends the whole picture again as it was last drawn (the window was hidden, or lost it).
  void Resend();

 private:
  void Draw(SDL_Surface* surface, const PageArea& area);

  SDL_Window* window_;
  Page latest_{};
  std::optional<PageArea> changed_;  // since the last Show
  bool whole_ = true;
  std::optional<PictureScale> scale_;
  int surface_width_ = 0, surface_height_ = 0;
  Uint32 surface_format_ = 0;
  std::array<Uint32, 16> colours_{};  // the palette in the surface's format
  // A window surface that is not 32 bits a pixel is drawn into through this one.
  UniqueSurface canvas_;
};

}  // namespace platform
