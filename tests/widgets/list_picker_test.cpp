// The list window shared by the player registry and the mail-system chooser: its frame, the
// page of ten numbered entries, the highlight and the paging keys.

#include "widgets/list_picker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "config/config_file.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/temp_drive.h"

namespace {

using test_support::PrintTo;

using test_support::CellInk;
using test_support::HeadlessSession;
using test_support::PixelOf;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

// Entries 1..15 in light green, the rest in light cyan: on the second page the colour changes
// halfway down, so a colour asked for by page row instead of entry number shows.
int SplitColour(int entry) {
  return entry <= 15 ? kLightGreen : kLightCyan;
}

// The registry's places: page row i on text row i + 7, numbers at column 24, entries at 28.
constexpr ListLayout kLayout{7, 24, 28, SplitColour};

std::string Label(int entry) {
  char text[24];
  std::snprintf(text, sizeof text, "ENTRY %03d", entry);
  return text;
}

std::string Repeat(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line;
  return lines;
}

// Every entry 1..100 carries a label, whatever the count says, so the highlight can be seen
// on every page; `count` entries count as loaded.
void Label100(int count) {
  for (int i = 1; i <= 100; ++i) ConfigList.at(static_cast<std::size_t>(i)) = Label(i);
  ConfigListCount = count;
}

using ListPickerTest = test_support::GameTest;

struct KeysCase {
  const char* what;
  int count;         // entries loaded
  std::string keys;  // key script lines before the Enter
  int top;
  int current;
};
// clang-format off
const KeysCase kKeysCases[] = {
    {"empty list: Down does nothing", 0, "key Down\n", 0, 1},
    {"Up on the first row does nothing", 100, "key Up\n", 0, 1},
    {"Down moves and Up comes back", 100, Repeat("key Down\n", 3) + "key Up\n", 0, 3},
    {"Down stops at row 10", 100, Repeat("key Down\n", 12), 0, 10},
    {"PgUp on the first page keeps the row", 100, "key Down\nkey Down\nkey PgUp\n", 0, 3},
    {"PgDn highlights the first row", 100, "key Down\nkey Down\nkey PgDn\n", 10, 1},
    {"PgUp highlights the first row", 100, "key PgDn\nkey PgDn\nkey Down\nkey PgUp\n", 10, 1},
    {"PgUp from page 2 shows page 1", 100, "key PgDn\nkey Down\nkey PgUp\n", 0, 1},
    {"PgDn with nothing loaded still pages", 0, "key PgDn\nkey PgDn\n", 20, 1},
    {"PgDn stops at entries 91 to 100", 100, Repeat("key PgDn\n", 9) + "key Down\nkey Down\nkey PgDn\n", 90, 3},
    {"Down reaches entry 100", 100, Repeat("key PgDn\n", 9) + Repeat("key Down\n", 11), 90, 10},
    {"Up never turns the page back", 100, "key PgDn\nkey Up\n", 10, 1},
    {"15 entries: Down on page 2 stops at 15", 15, "key PgDn\n" + Repeat("key Down\n", 9), 10, 5},
    {"15 entries: PgDn from 15 shows 21 to 30", 15, "key PgDn\n" + Repeat("key Down\n", 9) + "key PgDn\n", 20, 1},
    {"15 entries: Down on page 3 does nothing", 15, "key PgDn\nkey PgDn\nkey Down\n", 20, 1},
    {"other extended keys and letters are ignored", 100,
     "key Down\nkey Home\nkey End\nkey Left\nkey Right\nkey Ins\nkey Del\nkey a\nkey Z\nkey 5\nkey Space\n", 0, 2},
};
// clang-format on

class ListPickerKeys : public test_support::GameTestWithParam<KeysCase> {};

// The page as shown while the picker waits for Enter, and the entry Enter gives.
TEST_P(ListPickerKeys, PageHighlightAndEntry) {
  const KeysCase& c = GetParam();
  Label100(c.count);
  const std::string shot = ShotPath("page");
  HeadlessSession session(c.keys + "shot " + shot + "\nkey Enter\n");
  ListPage page;
  DrawListPage(kLayout, page);
  EXPECT_EQ(RunListPicker(kLayout, page), c.top + c.current);
  EXPECT_EQ(page.top, c.top);
  EXPECT_EQ(page.current, c.current);

  const platform::Page shown = ReadShot(shot);
  for (int i = 1; i <= 10; ++i) {
    const int row = i + 7;
    const int entry = c.top + i;
    char number[16];
    std::snprintf(number, sizeof number, "%3d", entry);
    EXPECT_EQ(TextAt(shown, row, 24, 37), std::string(number) + " " + Label(entry) + " ") << row;
    EXPECT_EQ(CellInk(shown, row, 26), kWhite) << row;
    const int colour = i == c.current ? kYellow : SplitColour(entry);
    for (int column = 28; column <= 36; ++column) {
      if (column == 33) continue;  // the space in the label
      EXPECT_EQ(CellInk(shown, row, column), colour) << "row " << row << " column " << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paging, ListPickerKeys, testing::ValuesIn(kKeysCases),
                         test_support::NameFromWhat());

TEST_F(ListPickerTest, NumbersAreRightAlignedInThreeColumns) {
  HeadlessSession session("");
  Label100(100);
  DrawListPage(kLayout, ListPage{0, 1});
  EXPECT_EQ(TextAt(8, 24, 26), "  1");
  EXPECT_EQ(TextAt(17, 24, 26), " 10");
  DrawListPage(kLayout, ListPage{90, 1});
  EXPECT_EQ(TextAt(8, 24, 26), " 91");
  EXPECT_EQ(TextAt(17, 24, 26), "100");
}

TEST_F(ListPickerTest, EscapeGivesNoEntryAndKeepsThePage) {
  Label100(100);
  HeadlessSession session("key PgDn\nkey Down\nkey Esc\n");
  ListPage page;
  DrawListPage(kLayout, page);
  EXPECT_EQ(RunListPicker(kLayout, page), 0);
  EXPECT_EQ(page.entry(), 12);
}

// Characters go to the screen's command upper-cased; extended keys, Enter and Escape never do.
TEST_F(ListPickerTest, CharactersGoToTheCommandUpperCased) {
  Label100(100);
  HeadlessSession session("key a\nkey Down\nkey q\nkey 7\nkey PgDn\nkey D\nkey Enter\n");
  ListPage page;
  DrawListPage(kLayout, page);
  std::string handed;
  EXPECT_EQ(RunListPicker(kLayout, page, [&handed](char key) { handed += key; }), 11);
  EXPECT_EQ(handed, "AQ7D");
}

// A list loaded from an empty configuration file: ten numbered rows and nothing else.
TEST_F(ListPickerTest, EmptyListShowsTenBlankNumberedRowsAndEnterGivesEntry1) {
  test_support::TempDir drive;
  test_support::ScopedEnv drive_env("DROPLINE_DRIVE", drive.path().string());
  std::filesystem::create_directory(drive.path() / "DREX");
  LoadPlayerList();
  ASSERT_EQ(ConfigListCount, 0);

  const std::string shot = ShotPath("empty");
  HeadlessSession session("key Down\nshot " + shot + "\nkey Enter\n");
  ListPage page;
  DrawListPage(kLayout, page);
  EXPECT_EQ(RunListPicker(kLayout, page), 1);
  EXPECT_EQ(page.current, 1);
  const platform::Page shown = ReadShot(shot);
  for (int i = 1; i <= 10; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d", i);
    EXPECT_EQ(test_support::RowText(shown, i + 7),
              std::string(23, ' ') + number + std::string(54, ' '));
  }
  EXPECT_EQ(ConfigList[1], std::string(25, ' '));
}

struct FrameCase {
  const char* what;
  int top, left, bottom, right;
};
const FrameCase kFrames[] = {{"player registry", 40, 125, 330, 500},
                             {"mail-system chooser", 30, 45, 260, 585}};

class ListFrame : public test_support::GameTestWithParam<FrameCase> {};

// Without title and footer the frame is all that changes: inside black, the outline in the
// frame colour, one black pixel round it, the green picture beyond untouched.
TEST_P(ListFrame, OutlineBlackRingAndBlackInside) {
  const FrameCase& f = GetParam();
  HeadlessSession session("");
  DrawLine(0, 0, 639, 349, kGreen, LineKind::FilledBox);
  DrawListFrame(f.top, f.left, f.bottom, f.right, kLightRed, "TITLE", "FOOTER", 0, 26, 0, 23);

  platform::Page expected{};
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      int colour = kGreen;
      if (x >= f.left - 1 && x <= f.right + 1 && y >= f.top - 1 && y <= f.bottom + 1) {
        const bool ring =
            x == f.left - 1 || x == f.right + 1 || y == f.top - 1 || y == f.bottom + 1;
        const bool outline = x == f.left || x == f.right || y == f.top || y == f.bottom;
        colour = ring ? kBlack : outline ? kLightRed : kBlack;
      }
      expected[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(colour);
    }
  }
  EXPECT_TRUE(test_support::PagesEqual(expected, test_support::LivePage()));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, ListFrame, testing::ValuesIn(kFrames),
                         test_support::NameFromWhat());

TEST_F(ListPickerTest, TitleAndFooterInWhiteAtTheirCells) {
  HeadlessSession session("");
  DrawLine(0, 0, 639, 349, kGreen, LineKind::FilledBox);
  SetTextColour(kLightRed);
  DrawListFrame(40, 125, 330, 500, kWhite, "Select A Player For New Game",
                "Select Item From List (PG-Up/Down)", 5, 26, 23, 23);
  EXPECT_EQ(TextAt(5, 25, 54), " Select A Player For New Game ");
  EXPECT_EQ(TextAt(23, 22, 57), " Select Item From List (PG-Up/Down) ");
  const std::pair<int, int> ends[] = {{5, 26}, {5, 53}, {23, 23}, {23, 56}};
  for (const auto& [row, column] : ends) {
    EXPECT_EQ(CellInk(row, column), kWhite) << row << "/" << column;
  }
}

// A title row of 0 leaves the title out: the page differs from the one without title and
// footer only in the footer's cells.
TEST_F(ListPickerTest, TitleRow0LeavesTheTitleOut) {
  HeadlessSession session("");
  DrawLine(0, 0, 639, 349, kGreen, LineKind::FilledBox);
  DrawListFrame(40, 125, 330, 500, kWhite, "TITLE", "FOOTER", 0, 26, 0, 23);
  const platform::Page bare = test_support::PageSnapshot();
  DrawLine(0, 0, 639, 349, kGreen, LineKind::FilledBox);
  DrawListFrame(40, 125, 330, 500, kWhite, "TITLE", "FOOTER", 0, 26, 23, 23);
  EXPECT_EQ(TextAt(23, 23, 28), "FOOTER");
  const platform::Page& shown = test_support::LivePage();
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool footer = y / 14 == 22 && x / 8 >= 22 && x / 8 <= 27;
      if (!footer) {
        ASSERT_EQ(PixelOf(shown, x, y), PixelOf(bare, x, y)) << x << ", " << y;
      }
    }
  }
}

}  // namespace
