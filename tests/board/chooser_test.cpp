#include "board/chooser.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "config/config_file.h"
#include "driver/driver.h"
#include "platform/clock.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/temp_drive.h"
#include "support/tune_logs.h"

namespace {

using test_support::PrintTo;

using test_support::kFullBoardTuneLog;
using test_support::kWinTuneLog;

using test_support::CellColour;

// Moves the pointer of the board picture from column 1 to `column`, as earlier turns would.
void MovePointerTo(int column) {
  ImageArray pointer(1000);
  GetImage(PointerLeft(1), kPointerTop, PointerRight(1), kPointerBottom, pointer, 0);
  DrawLine(PointerLeft(1), kPointerTop, PointerRight(1), kPointerBottom, kBlack,
           LineKind::FilledBox);
  PutImage(PointerLeft(column), kPointerTop, pointer, 0);
}

// Runs the chooser from `column` on the board screen with the keys given, the pointer drawn
// under that column.
class ChooserTest : public test_support::GameTest {
 protected:
  void Start(const std::string& script, int column) {
    session_ = std::make_unique<test_support::HeadlessSession>(script);
    SetUpScreen();
    if (column != 1) MovePointerTo(column);
    CurrentColumn = column;
  }

  test_support::PlayDirectory play_;
  std::unique_ptr<test_support::HeadlessSession> session_;
};

TEST_F(ChooserTest, EdgesLettersAndBackspaceChangeNothing) {
  Start("key Left\nkey a\nkey 7\nkey Backspace\nkey Up\nkey M\nkey m\nkey K\nkey Enter\n", 1);
  const platform::Page before = test_support::PageSnapshot();
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, 1);
  EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage()));

  Start("key Right\nkey Enter\n", 10);
  const platform::Page at_ten = test_support::PageSnapshot();
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, 10);
  EXPECT_TRUE(test_support::PagesEqual(at_ten, test_support::LivePage()));

  // K and M carry the codes of Left and Right; from the middle of the board either would move
  // the pointer if letters were taken for arrows.
  Start("key K\nkey M\nkey k\nkey m\nkey Enter\n", 5);
  const platform::Page at_five = test_support::PageSnapshot();
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, 5);
  EXPECT_TRUE(test_support::PagesEqual(at_five, test_support::LivePage()));
}

TEST_F(ChooserTest, MovesThePointerAndEscLeavesItWhereItStands) {
  Start("key Right\nkey Right\nkey Left\nkey Right\nkey Right\nkey Esc\n", 1);
  ImageArray pointer(1000);
  GetImage(PointerLeft(1), kPointerTop, PointerRight(1), kPointerBottom, pointer, 0);
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, kEscapedColumn);
  // The pointer stands under column 4, the other cells of the strip are black.
  ImageArray shown(1000);
  GetImage(PointerLeft(4), kPointerTop, PointerRight(4), kPointerBottom, shown, 0);
  EXPECT_EQ(shown.words, pointer.words);
  for (int x = PointerLeft(1); x < PointerLeft(4); ++x) {
    for (int y = kPointerTop; y <= kPointerBottom; ++y) {
      ASSERT_EQ(platform::Screen().Pixel(x, y), kBlack) << x << "," << y;
    }
  }
}

struct ClickCase {
  const char* what;
  int x, y;
  int column;  // the column chosen, 0 for none
};
// clang-format off
// From the pointer under column 4: the pointer cells' x ranges (31c+14 to 31c+45, an edge
// shared by two cells going to the right-hand one) from the top row of holes to the foot of
// the strip.
const ClickCase kClicks[] = {
    {"hole centre of column 7, row 4",    CellCentre(4, 7).x, CellCentre(4, 7).y, 7},
    {"left edge of column 1 in the strip", 45, 312,  1},
    {"edge shared by columns 1 and 2",     76, 330,  2},
    {"last pixel of column 1",             75, 349,  1},
    {"column 4 itself",                   140, 200,  4},
    {"last pixel of column 10",           355, 349, 10},
    {"top of the click area",             300,  39,  9},
    {"above the holes",                   300,  38,  0},
    {"left of column 1",                   44, 312,  0},
    {"right of column 10",                356, 312,  0},
    {"the player panel",                  500, 100,  0},
    {"the title",                         200,  10,  0},
};
// clang-format on

class ChooserClickTest : public ChooserTest, public testing::WithParamInterface<ClickCase> {};

// A click on a column does what the arrows and Enter do there: the same column and the same
// pixels. A click elsewhere does nothing: the chooser waits on, and Esc leaves the pointer.
TEST_P(ChooserClickTest, AClickOnAColumnDropsThereAsTheKeysWould) {
  const ClickCase& c = GetParam();
  std::string keys;
  for (int column = 4; column < c.column; ++column) keys += "key Right\n";
  for (int column = 4; column > c.column && c.column > 0; --column) keys += "key Left\n";
  Start(keys + (c.column > 0 ? "key Enter\n" : "key Esc\n"), 4);
  ChooseColumn();
  const int keyed_column = CurrentColumn;
  const platform::Page keyed = test_support::PageSnapshot();

  Start("click " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nkey Esc\n", 4);
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, c.column > 0 ? c.column : kEscapedColumn);
  EXPECT_EQ(CurrentColumn, keyed_column);
  EXPECT_TRUE(test_support::PagesEqual(keyed, test_support::LivePage()));
}

INSTANTIATE_TEST_SUITE_P(Chooser, ChooserClickTest, testing::ValuesIn(kClicks),
                         test_support::NameFromWhat());

TEST_F(ChooserTest, PiecesFallToTheLandingRow) {
  Start("", 1);
  AnimateDrop(3, 8, kLightRed);
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(CellColour(row, 3), kBlack) << row;
  EXPECT_EQ(CellColour(8, 3), kLightRed);

  AnimateDrop(5, 1, kYellow);
  EXPECT_EQ(CellColour(1, 5), kYellow);
  for (int row = 2; row <= 8; ++row) EXPECT_EQ(CellColour(row, 5), kBlack) << row;
}

TEST_F(ChooserTest, TheWinningLineIsLitAndTheWaitSurvivesMidnight) {
  session_ = std::make_unique<test_support::HeadlessSession>(
      "", platform::ClockReading{2026, 12, 31, 86399.9});
  SetUpScreen();
  WinCount = 5;
  for (int i = 1; i <= 5; ++i) {
    WinCol[i] = i + 2;
    WinRow[i] = 8;
  }
  const float before = SecondsSinceMidnight();
  HighlightWin();  // the pause is a second of the clock, counted across its return to 0
  for (int column = 3; column <= 7; ++column) EXPECT_EQ(CellColour(8, column), kWhite) << column;
  EXPECT_EQ(CellColour(8, 2), kBlack);
  EXPECT_EQ(CellColour(8, 8), kBlack);
  // One second passed, counted across midnight, and not much more (a tick is 1/18.2 s).
  const float waited = SecondsSinceMidnight() + 86400.0f - before;
  EXPECT_GE(waited, 1.0f);
  EXPECT_LT(waited, 1.2f);
}

TEST_F(ChooserTest, TurnMarkersFillWithTheSlotColourAndClearToBlack) {
  Start("", 1);
  CurrentPlayer = 3;
  ShowTurnMarker();
  EXPECT_EQ(platform::Screen().Pixel(610, 210), 10);
  EXPECT_EQ(platform::Screen().Pixel(610, 40), 0);
  ClearTurnMarker();
  EXPECT_EQ(platform::Screen().Pixel(610, 210), 0);
}

struct TuneCase {
  const char* what;
  std::string command_line;
  std::string config;  // records of DREX-CFG.DAT
  int tune;
  std::string log;
};

class PlayTuneTest : public test_support::GameTestWithParam<TuneCase> {};

TEST_P(PlayTuneTest, SoundsOnlyWhenMusicIsOn) {
  const TuneCase& c = GetParam();
  test_support::TempDir drive;
  std::filesystem::create_directory(drive.path() / "DREX");
  if (!c.config.empty()) {
    test_support::WriteWholeFile(drive.path() / "DREX" / "DREX-CFG.DAT", c.config);
  }
  const std::string log = (drive.path() / "sound.log").string();
  test_support::ScopedEnv drive_env("DROPLINE_DRIVE", drive.path().string());
  test_support::ScopedEnv log_env("DROPLINE_SOUND_LOG", log);
  test_support::HeadlessSession session("");
  CommandLineText = c.command_line;
  PlayTune(c.tune);
  EXPECT_EQ(test_support::ReadWholeFile(log), c.log) << c.what;
}

std::string OptionRecord(const std::string& text) {
  std::string record = "O" + text;
  record.resize(80, ' ');
  return record;
}

INSTANTIATE_TEST_SUITE_P(
    Chooser, PlayTuneTest,
    testing::Values(TuneCase{"local play always", "", "", kWinTune, kWinTuneLog},
                    TuneCase{"local play, tune 2", "", "", kFullBoardTune, kFullBoardTuneLog},
                    TuneCase{"no such tune", "", "", 3, ""},
                    TuneCase{"mail play without an option record", "C:\\GAMES\\", "", 1, ""},
                    TuneCase{"mail play, music on", "C:\\GAMES\\", OptionRecord("MUSIC ON"), 1,
                             kWinTuneLog},
                    TuneCase{"mail play, the first option record wins", "C:\\GAMES\\",
                             OptionRecord("OFF") + OptionRecord("ON"), 1, ""}),
    test_support::NameFromWhat());

}  // namespace
