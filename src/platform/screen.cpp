#include "platform/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/image_layout.h"

// Colour arguments are taken modulo 16, as the four bit planes of the EGA do, so a page only
// ever holds palette numbers 0..15.

namespace {

using platform::kCellHeight;
using platform::kCellWidth;
using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::kTextColumns;
using platform::kTextRows;
using platform::Screen;

constexpr int kColourMask = 0x0F;

// Off only in the fuzz targets (SetPixelsDrawn).
bool pixels_drawn = true;
// A 640 x 350 picture shown on a 4:3 display has pixels 35/48 as wide as they are high
// ((4 / 3) / (640 / 350)); a circle's vertical radius is shortened by that much.
constexpr int kAspectNumerator = 35;
constexpr int kAspectDenominator = 48;

std::uint8_t Colour(int colour) {
  return static_cast<std::uint8_t>(colour & kColourMask);
}

bool OnScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::size_t PixelIndex(int x, int y) {
  return static_cast<std::size_t>(y) * kScreenWidth + x;
}

platform::Page& Page0() {
  return Screen().pages[0];
}

void PlotClipped(long long x, long long y, std::uint8_t colour) {
  if (pixels_drawn && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
    Page0()[PixelIndex(static_cast<int>(x), static_cast<int>(y))] = colour;
  }
}

void Changed() {
  ++Screen().generation;
}

void FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  if (left > right || top > bottom || !pixels_drawn) return;
  platform::Page& page = Page0();
  for (int y = top; y <= bottom; ++y) {
    const auto row = page.begin() + static_cast<std::ptrdiff_t>(PixelIndex(left, y));
    std::fill(row, row + (right - left + 1), colour);
  }
}

// Bresenham, both end points drawn.
void PlotLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (!pixels_drawn) return;
  // A line entirely to one side of the screen draws nothing; skipping it keeps far-off
  // coordinates from costing a long walk.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= kScreenWidth && x2 >= kScreenWidth) ||
      (y1 >= kScreenHeight && y2 >= kScreenHeight)) {
    return;
  }
  long long x = x1;
  long long y = y1;
  const long long dx = std::llabs(static_cast<long long>(x2) - x1);
  const long long dy = -std::llabs(static_cast<long long>(y2) - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  long long error = dx + dy;
  while (true) {
    PlotClipped(x, y, colour);
    if (x == x2 && y == y2) break;
    const long long doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void PlotEllipse(int cx, int cy, long long rx, long long ry, std::uint8_t colour) {
  if (!pixels_drawn) return;
  auto plot4 = [&](long long dx, long long dy) {
    PlotClipped(cx + dx, cy + dy, colour);
    PlotClipped(cx - dx, cy + dy, colour);
    PlotClipped(cx + dx, cy - dy, colour);
    PlotClipped(cx - dx, cy - dy, colour);
  };
  if (ry == 0) {
    for (long long dx = 0; dx <= rx; ++dx) plot4(dx, 0);
    return;
  }
  // Midpoint ellipse; the decision values are kept four times over to stay in integers.
  const long long rx2 = rx * rx;
  const long long ry2 = ry * ry;
  long long x = 0;
  long long y = ry;
  long long px = 0;            // 2 ry^2 x
  long long py = 2 * rx2 * y;  // 2 rx^2 y
  long long decision = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (px < py) {
    plot4(x, y);
    ++x;
    px += 2 * ry2;
    if (decision < 0) {
      decision += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      decision += 4 * (ry2 + px - py);
    }
  }
  decision = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    plot4(x, y);
    --y;
    py -= 2 * rx2;
    if (decision > 0) {
      decision += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      decision += 4 * (rx2 - py + px);
    }
  }
}

void DrawGlyph(int row, int column, unsigned char code, std::uint8_t colour) {
  if (!pixels_drawn) return;
  const platform::Glyph8x14& glyph = platform::Font8x14()[code];
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * kCellHeight;
  for (int dy = 0; dy < kCellHeight; ++dy) {
    for (int dx = 0; dx < kCellWidth; ++dx) {
      const bool ink = (glyph[dy] << dx) & 0x80;
      Page0()[PixelIndex(left + dx, top + dy)] = ink ? colour : 0;
    }
  }
}

// The cursor never leaves the grid: moving below row 25 keeps it on row 25, so further text
// overwrites the last row (the screen does not scroll).
void NextRow() {
  platform::EgaScreen& screen = Screen();
  screen.cursor_column = 1;
  screen.cursor_row = std::min(screen.cursor_row + 1, kTextRows);
}

[[noreturn]] void Fatal(const char* message, const ImageArray& array) {
  throw FatalError{message, array.source_path};
}

}  // namespace

void SetGraphicsMode() {
  platform::EgaScreen& screen = Screen();
  // Without pixels the pages are black already (SetPixelsDrawn).
  if (pixels_drawn) {
    for (platform::Page& page : screen.pages) page.fill(0);
  }
  screen.cursor_row = 1;
  screen.cursor_column = 1;
  screen.text_colour = 15;
  Changed();
}

void ClearScreen() {
  if (pixels_drawn) Page0().fill(0);
  Screen().cursor_row = 1;
  Screen().cursor_column = 1;
  Changed();
}

void CopyPage(int from, int to) {
  if (from < 0 || from > 1 || to < 0 || to > 1) {
    throw FatalError{"Illegal function call", ""};
  }
  platform::EgaScreen& screen = Screen();
  if (pixels_drawn) screen.pages[to] = screen.pages[from];
  if (to == 0) Changed();
}

void SetTextColour(int foreground, int /*background: always 0*/) {
  Screen().text_colour = Colour(foreground);
}

// Positions outside the 25 x 80 grid are moved to its nearest edge.
void MoveCursor(int row, int column) {
  Screen().cursor_row = std::clamp(row, 1, kTextRows);
  Screen().cursor_column = std::clamp(column, 1, kTextColumns);
}

void PrintText(std::string_view text, bool lineBreak) {
  platform::EgaScreen& screen = Screen();
  const std::uint8_t colour = Colour(screen.text_colour);
  // The cursor fields are public; whatever they hold, nothing is drawn off the grid.
  screen.cursor_row = std::clamp(screen.cursor_row, 1, kTextRows);
  screen.cursor_column = std::clamp(screen.cursor_column, 1, kTextColumns);
  // The characters fill the rows from the cursor on: the one after column 80 goes to column 1
  // of the next row, and below row 25 they overwrite row 25 (the screen does not scroll). Cell
  // k from the start of the cursor's row is column k % 80 + 1 of row k / 80 on.
  const std::size_t first_cell = static_cast<std::size_t>(screen.cursor_column - 1);
  const auto row_at = [&](std::size_t cell) {
    const std::size_t rows_on = cell / kTextColumns;
    const std::size_t rows_left = static_cast<std::size_t>(kTextRows - screen.cursor_row);
    return screen.cursor_row + static_cast<int>(std::min(rows_on, rows_left));
  };
  if (pixels_drawn) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t cell = first_cell + i;
      DrawGlyph(row_at(cell), static_cast<int>(cell % kTextColumns) + 1,
                static_cast<unsigned char>(text[i]), colour);
    }
  }
  const std::size_t end_cell = first_cell + text.size();
  // A text that ended in column 80 has already gone to the next row; the line break does not
  // move it once more.
  const bool wrapped = !text.empty() && end_cell % kTextColumns == 0;
  screen.cursor_row = row_at(end_cell);
  screen.cursor_column = static_cast<int>(end_cell % kTextColumns) + 1;
  if (lineBreak && !wrapped) NextRow();
  Changed();
}

// As BASIC's PRINT USING with a picture of "#"s: a number too wide for it is printed whole
// behind a "%".
void PrintNumberUsing(std::string_view picture, int n) {
  const std::string digits = std::to_string(n);
  std::string text;
  if (digits.size() > picture.size()) {
    text = "%" + digits;
  } else {
    text = std::string(picture.size() - digits.size(), ' ') + digits;
  }
  PrintText(text, true);
}

void DrawLine(int x1, int y1, int x2, int y2, int colour, LineKind kind) {
  const std::uint8_t c = Colour(colour);
  switch (kind) {
    case LineKind::Line:
      PlotLine(x1, y1, x2, y2, c);
      break;
    case LineKind::Box:
      PlotLine(x1, y1, x2, y1, c);
      PlotLine(x1, y2, x2, y2, c);
      PlotLine(x1, y1, x1, y2, c);
      PlotLine(x2, y1, x2, y2, c);
      break;
    case LineKind::FilledBox:
      FillRect(x1, y1, x2, y2, c);
      break;
  }
  Changed();
}

// A negative radius draws nothing, and so does one beyond the game's 16-bit integers (which
// keeps the integer arithmetic of the outline from overflowing).
void DrawCircle(int x, int y, int radius, int colour) {
  constexpr int kMaxRadius = 32767;
  if (radius >= 0 && radius <= kMaxRadius) {
    const long long rx = radius;
    const long long ry = (rx * kAspectNumerator + kAspectDenominator / 2) / kAspectDenominator;
    PlotEllipse(x, y, rx, ry, Colour(colour));
  }
  Changed();
}

// The 4-connected region of (x, y) bounded by border-coloured pixels; every other colour in it,
// the paint colour included, is painted over. Uses an explicit stack, so a whole-screen fill
// needs no deep recursion; the stack and the marks are kept from one fill to the next, since a
// restored board takes hundreds of small fills.
void FloodFill(int x, int y, int paintColour, int borderColour) {
  const std::uint8_t paint = Colour(paintColour);
  const std::uint8_t border = Colour(borderColour);
  platform::Page& page = Page0();
  if (!pixels_drawn) {
    // Counted as a fill of the pixel alone.
    if (OnScreen(x, y)) Changed();
    return;
  }
  if (!OnScreen(x, y) || page[PixelIndex(x, y)] == border) return;

  // `seen` is all false between calls: each fill clears only the pixels it visited, so a small
  // fill (a hole of the board, painted many times while a piece falls) costs only its area.
  static std::vector<bool> seen;
  static std::vector<std::size_t> pending;
  static std::vector<std::size_t> visited;
  if (seen.size() != page.size()) seen.assign(page.size(), false);
  struct ClearSeen {
    ~ClearSeen() {
      for (const std::size_t at : visited) seen[at] = false;
      visited.clear();
    }
  } clear_seen;
  pending.assign(1, PixelIndex(x, y));
  seen[pending.back()] = true;
  while (!pending.empty()) {
    const std::size_t at = pending.back();
    pending.pop_back();
    visited.push_back(at);
    page[at] = paint;
    const int px = static_cast<int>(at % kScreenWidth);
    const int py = static_cast<int>(at / kScreenWidth);
    const int neighbours[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& [nx, ny] : neighbours) {
      if (!OnScreen(nx, ny)) continue;
      const std::size_t next = PixelIndex(nx, ny);
      if (seen[next] || page[next] == border) continue;
      seen[next] = true;
      pending.push_back(next);
    }
  }
  Changed();
}

void GetImage(int x1, int y1, int x2, int y2, ImageArray& array, std::size_t firstWord) {
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2)) Fatal("Illegal function call", array);
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  const std::size_t word_count = platform::ImageByteSize(width, height) / 2;
  if (firstWord > array.words.size() || array.words.size() - firstWord < word_count) {
    Fatal("Illegal function call", array);
  }
  // Without pixels page 0 stays black (SetPixelsDrawn), and so is what is stored.
  platform::EncodeImageWords(Page0(), PixelIndex(std::min(x1, x2), std::min(y1, y2)), kScreenWidth,
                             width, height, std::span(array.words).subspan(firstWord, word_count));
}

// Everything is checked before the first pixel is drawn, so a bad image leaves the screen as it
// was. An image of width or height 0 can only come from a wrong index or a damaged file, so it
// is refused rather than drawn as nothing.
void PutImage(int x, int y, const ImageArray& array, std::size_t firstWord) {
  constexpr std::size_t kSizeWords = 2;
  if (firstWord > array.words.size() || array.words.size() - firstWord < kSizeWords) {
    Fatal("Bad image", array);
  }
  const int width = array.words[firstWord];
  const int height = array.words[firstWord + 1];
  const std::size_t word_count = platform::ImageByteSize(width, height) / 2;
  if (width == 0 || height == 0 || array.words.size() - firstWord < word_count) {
    Fatal("Bad image", array);
  }
  if (x < 0 || y < 0 || x > kScreenWidth - width || y > kScreenHeight - height) {
    Fatal("Image reaches beyond the screen", array);
  }
  if (!pixels_drawn) {
    Changed();
    return;
  }
  platform::DecodeImageWords(std::span(array.words).subspan(firstWord, word_count), Page0(),
                             PixelIndex(x, y), kScreenWidth);
  Changed();
}

void SetPixelsDrawn(bool drawn) {
  pixels_drawn = drawn;
  // Both pages black from here on: nothing paints them, so nothing needs to clear or copy them.
  if (!drawn) {
    for (platform::Page& page : Screen().pages) page.fill(0);
  }
}

bool PixelsDrawn() {
  return pixels_drawn;
}
