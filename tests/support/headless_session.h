#pragma once

// Running game code in-process on the headless backend, and reading back what it drew.
//
//   test_support::HeadlessSession session("type ANNA\nkey Enter\n");
//   EditLine(23, 20, 25, "", 0);
//   EXPECT_EQ(test_support::TextAt(23, 20, 44), "ANNA" + std::string(21, ' '));
//
// The session installs a fresh headless backend with the given key script (same lines as a
// DROPLINE_KEYS file) and a fixed virtual clock, and puts the screen in graphics mode (both
// pages black, cursor home). When the script is used up, the next poll ends the run with
// ProgramExit{3}; RunUntilExit returns that status.
//
// To see the screen while the program waits for a key (a prompt box vanishes before it
// returns), put a `shot` line before that key and read the picture back with ReadShot:
//
//   const std::string shot = test_support::ShotPath("box");
//   test_support::HeadlessSession session("shot " + shot + "\nkey y\n");
//   PromptBox("Another Go (Y/N)", 14);
//   EXPECT_EQ(test_support::TextAt(test_support::ReadShot(shot), 22, 3, 18), "Another Go (Y/N)");
//
// The cell helpers count rows and columns from 1, as the game's text cursor does, and read
// either the live screen (page 0 unless told) or a page from a shot.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "board/board_geometry.h"
#include "platform/backend.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/headless/headless_backend.h"
#include "platform/png/png_file.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace test_support {

// 1 June 1994, 12:00:00: every session starts from the same virtual time.
inline platform::ClockReading FixedClock() {
  return {1994, 6, 1, 12.0 * 60 * 60};
}

class HeadlessSession {
 public:
  explicit HeadlessSession(std::string script_text,
                           platform::ClockReading start_clock = FixedClock()) {
    platform::HeadlessOptions options;
    options.script_text = std::move(script_text);
    options.start_clock = start_clock;
    platform::UseBackend(platform::MakeHeadlessBackend(options));
    SetGraphicsMode();
  }
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
};

// Runs body and returns the status of the ProgramExit that ends it. A body that returns, or
// ends with a FatalError, fails the test and gives -1.
inline int RunUntilExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const FatalError& error) {
    ADD_FAILURE() << "fatal error: " << error.message << ": " << error.path;
    return -1;
  }
  ADD_FAILURE() << "the body returned instead of ending the program";
  return -1;
}

// A path for a screenshot in the temporary directory, unique to this process and test.
inline std::string ShotPath(std::string_view name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string file = "dropline-" + std::to_string(::getpid()) + "-";
  if (test != nullptr) file += std::string(test->test_suite_name()) + "." + test->name() + "-";
  file += std::string(name) + ".png";
  std::replace(file.begin(), file.end(), '/', '_');
  return (std::filesystem::path(::testing::TempDir()) / file).string();
}

// A 640 x 350 screenshot read back as a page (and the file removed). A missing or odd-sized
// picture fails the test and gives a black page.
inline platform::Page ReadShot(const std::string& path) {
  platform::Page page{};
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << "no screenshot at " << path;
    return page;
  }
  const platform::Picture picture = platform::ReadPng(path);
  std::filesystem::remove(path);
  if (picture.width != platform::kScreenWidth || picture.height != platform::kScreenHeight ||
      picture.pixels.size() != page.size()) {
    ADD_FAILURE() << path << " is " << picture.width << " x " << picture.height;
    return page;
  }
  std::copy(picture.pixels.begin(), picture.pixels.end(), page.begin());
  return page;
}

// A copy of a screen page as it is now, for comparing later.
inline platform::Page PageSnapshot(int page = 0) {
  return platform::Screen().pages[page];
}

inline const platform::Page& LivePage(int page = 0) {
  return platform::Screen().pages[page];
}

inline std::uint8_t PixelOf(const platform::Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y) * platform::kScreenWidth + x];
}

// The distinct palette numbers in text cell (row, column).
inline std::set<int> CellColours(const platform::Page& page, int row, int column) {
  std::set<int> colours;
  const int x0 = (column - 1) * platform::kCellWidth;
  const int y0 = (row - 1) * platform::kCellHeight;
  for (int y = y0; y < y0 + platform::kCellHeight; ++y) {
    for (int x = x0; x < x0 + platform::kCellWidth; ++x) colours.insert(PixelOf(page, x, y));
  }
  return colours;
}

// The colour of the cell's non-black pixels (its text colour); 0 for an all-black cell, -1 when
// the cell holds more than one colour besides black.
inline int CellInk(const platform::Page& page, int row, int column) {
  std::set<int> colours = CellColours(page, row, column);
  colours.erase(0);
  if (colours.empty()) return 0;
  return colours.size() == 1 ? *colours.begin() : -1;
}
inline int CellInk(int row, int column) {
  return CellInk(LivePage(), row, column);
}

// Marks a cell that is not one character of the font in one colour on black.
inline constexpr char kUnknownCell = '\0';

// The character whose glyph the cell shows (one ink colour on black). Printable ASCII wins over
// look-alikes in the upper half, which win over control characters; an all-black cell reads as
// a space. kUnknownCell when no glyph matches.
inline char CellCharacter(const platform::Page& page, int row, int column) {
  if (CellInk(page, row, column) < 0) return kUnknownCell;
  const int x0 = (column - 1) * platform::kCellWidth;
  const int y0 = (row - 1) * platform::kCellHeight;
  platform::Glyph8x14 bits{};
  for (int dy = 0; dy < platform::kCellHeight; ++dy) {
    std::uint8_t line = 0;
    for (int dx = 0; dx < platform::kCellWidth; ++dx) {
      if (PixelOf(page, x0 + dx, y0 + dy) != 0) line |= static_cast<std::uint8_t>(0x80 >> dx);
    }
    bits[static_cast<std::size_t>(dy)] = line;
  }
  const auto& font = platform::Font8x14();
  auto matches = [&](int code) { return font[static_cast<std::size_t>(code)] == bits; };
  for (int code = 32; code < 256; ++code) {
    if (matches(code)) return static_cast<char>(code);
  }
  for (int code = 0; code < 32; ++code) {
    if (matches(code)) return code == 0 ? ' ' : static_cast<char>(code);
  }
  return kUnknownCell;
}

// The text shown in row `row`, columns first..last (inclusive), read cell by cell.
inline std::string TextAt(const platform::Page& page, int row, int first_column, int last_column) {
  std::string text;
  for (int column = first_column; column <= last_column; ++column) {
    text += CellCharacter(page, row, column);
  }
  return text;
}
inline std::string TextAt(int row, int first_column, int last_column) {
  return TextAt(LivePage(), row, first_column, last_column);
}

// The whole text row (80 cells).
inline std::string RowText(const platform::Page& page, int row) {
  return TextAt(page, row, 1, platform::kTextColumns);
}
inline std::string RowText(int row) {
  return RowText(LivePage(), row);
}

// Equal pages, or the number of differing pixels and the first one, instead of a dump of
// 224000 bytes.
inline ::testing::AssertionResult PagesEqual(const platform::Page& expected,
                                             const platform::Page& actual) {
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << differing << " pixels differ; the first at (" << first % platform::kScreenWidth << ", "
      << first / platform::kScreenWidth << "): expected colour " << int{expected[first]} << ", got "
      << int{actual[first]};
  return ::testing::AssertionFailure() << out.str();
}

// The colour at the centre of a board cell (row 1..8, column 1..10), on a page or the live one.
inline int CellColour(const platform::Page& page, int row, int column) {
  const auto [x, y] = CellCentre(row, column);
  return PixelOf(page, x, y);
}
inline int CellColour(int row, int column) {
  return CellColour(LivePage(), row, column);
}

// Text row `row` from column 3 to 51: the inside of the prompt box.
inline std::string BoxRow(const platform::Page& page, int row) {
  return TextAt(page, row, 3, 51);
}

}  // namespace test_support
