#include "game/chooser.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_file.h"
#include "game/board_screen.h"
#include "game/driver.h"
#include "game/game_state.h"
#include "platform/clock.h"
#include "support/case_names.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/temp_drive.h"

namespace {

int CellColour(int row, int column) {
  const auto [x, y] = CellCentre(row, column);
  return platform::Screen().Pixel(x, y);
}

// Runs the chooser from `column` on a fresh board with the keys given.
class ChooserTest : public testing::Test {
 protected:
  void Start(const std::string& script, int column) {
    session_ = std::make_unique<test_support::HeadlessSession>(script);
    ResetGameState();
    ResetConfigState();
    StartKeys();
    SetUpScreen();
    ResetPlayers();
    ClearBoard();
    CurrentColumn = column;
  }
  static void StartKeys() {
    KeyLeft = std::string(1, 75);
    KeyRight = std::string(1, 77);
  }
  void TearDown() override { ReleaseGlyphSet(); }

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
  // Put the pointer under column 10 first, as a previous turn would have left it.
  ImageArray pointer(1000);
  GetImage(45, 312, 76, 349, pointer, 0);
  DrawLine(45, 312, 76, 349, 0, LineKind::FilledBox);
  PutImage(324, 312, pointer, 0);
  const platform::Page at_ten = test_support::PageSnapshot();
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, 10);
  EXPECT_TRUE(test_support::PagesEqual(at_ten, test_support::LivePage()));
}

TEST_F(ChooserTest, MovesThePointerAndEscLeavesItWhereItStands) {
  Start("key Right\nkey Right\nkey Left\nkey Right\nkey Right\nkey Esc\n", 1);
  ImageArray pointer(1000);
  GetImage(45, 312, 76, 349, pointer, 0);
  ChooseColumn();
  EXPECT_EQ(CurrentColumn, kEscapedColumn);
  // The pointer stands under column 4, the other cells of the strip are black.
  ImageArray shown(1000);
  GetImage(31 * 4 + 14, 312, 31 * 4 + 45, 349, shown, 0);
  EXPECT_EQ(shown.words, pointer.words);
  for (int x = 45; x < 31 * 4 + 14; ++x) {
    for (int y = 312; y <= 349; ++y) ASSERT_EQ(platform::Screen().Pixel(x, y), 0) << x << "," << y;
  }
}

TEST_F(ChooserTest, PiecesFallToTheLandingRow) {
  Start("", 1);
  AnimateDrop(3, 8, 12);
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(CellColour(row, 3), 0) << row;
  EXPECT_EQ(CellColour(8, 3), 12);

  AnimateDrop(5, 1, 14);
  EXPECT_EQ(CellColour(1, 5), 14);
  for (int row = 2; row <= 8; ++row) EXPECT_EQ(CellColour(row, 5), 0) << row;
}

TEST_F(ChooserTest, TheWinningLineIsLitAndTheWaitSurvivesMidnight) {
  session_ = std::make_unique<test_support::HeadlessSession>(
      "", platform::ClockReading{2026, 12, 31, 86399.9});
  ResetGameState();
  SetUpScreen();
  WinCount = 5;
  for (int i = 1; i <= 5; ++i) {
    WinCol[i] = i + 2;
    WinRow[i] = 8;
  }
  const float before = SecondsSinceMidnight();
  HighlightWin();  // would never end if the wait ignored the clock's return to 0
  for (int column = 3; column <= 7; ++column) EXPECT_EQ(CellColour(8, column), 15) << column;
  EXPECT_EQ(CellColour(8, 2), 0);
  EXPECT_EQ(CellColour(8, 8), 0);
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

class PlayTuneTest : public testing::TestWithParam<TuneCase> {};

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
  ResetGameState();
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
    testing::Values(TuneCase{"local play always", "", "", 1, std::string("MB\n") + kWinTune + "\n"},
                    TuneCase{"local play, tune 2", "", "", 2,
                             std::string("MB\n") + kFullBoardTune + "\n"},
                    TuneCase{"no such tune", "", "", 3, ""},
                    TuneCase{"mail play without an option record", "C:\\GAMES\\", "", 1, ""},
                    TuneCase{"mail play, music on", "C:\\GAMES\\", OptionRecord("MUSIC ON"), 1,
                             std::string("MB\n") + kWinTune + "\n"},
                    TuneCase{"mail play, the first option record wins", "C:\\GAMES\\",
                             OptionRecord("OFF") + OptionRecord("ON"), 1, ""}),
    test_support::NameFromWhat());

}  // namespace
