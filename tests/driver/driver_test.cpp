#include "driver/driver.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_screen.h"
#include "driver/help.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "exchange/outgoing_file.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "rules/game_state.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/run_game.h"

namespace {

struct TailCase {
  std::vector<const char*> argv;
  std::string text;
};

using DriverTest = test_support::GameTest;

TEST(Driver, TheCommandLineTextIsTheDosCommandTail) {
  const std::vector<TailCase> cases = {
      {{"dropline"}, ""},
      {{"dropline", "c:\\games\\"}, "C:\\GAMES\\"},
      {{"dropline", "  x"}, "X"},
      {{"dropline", "a", "b c"}, "A B C"},
      {{"dropline", "", "mail"}, "MAIL"},
      {{"dropline", "\xE4ndern-1/z"}, "\xE4NDERN-1/Z"},  // only a-z change
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(CommandLineTextFrom(std::span(c.argv).subspan(1)), c.text);
  }
}

struct ArgumentsCase {
  std::vector<const char*> argv;
  Arguments::Ask ask;
  bool mute;
  std::string text;     // the command-line text
  std::string refused;  // the argument a usage error names
};

// Options stand before the mail prefix, which never starts with "-": from the first argument
// that does not, everything is the prefix's. The first of help and version decides, and so does
// an argument that is no option.
TEST(Driver, OptionsStandBeforeTheMailPrefix) {
  using Ask = Arguments::Ask;
  const std::vector<ArgumentsCase> cases = {
      {{"dropline"}, Ask::kPlay, false, "", ""},
      {{"dropline", "-h"}, Ask::kHelp, false, "", ""},
      {{"dropline", "--help", "x"}, Ask::kHelp, false, "", ""},
      {{"dropline", "-V"}, Ask::kVersion, false, "", ""},
      {{"dropline", "--mute", "--version"}, Ask::kVersion, true, "", ""},
      {{"dropline", "--mute"}, Ask::kPlay, true, "", ""},
      {{"dropline", "--mute", "--mute", "c:\\games\\"}, Ask::kPlay, true, "C:\\GAMES\\", ""},
      {{"dropline", "./", "--mute", "-x"}, Ask::kPlay, false, "./ --MUTE -X", ""},
      {{"dropline", "", "mail"}, Ask::kPlay, false, "MAIL", ""},
      {{"dropline", "-x"}, Ask::kUsageError, false, "", "-x"},
      {{"dropline", "--HELP"}, Ask::kUsageError, false, "", "--HELP"},
      {{"dropline", "-"}, Ask::kUsageError, false, "", "-"},
      {{"dropline", "--"}, Ask::kUsageError, false, "", "--"},
      {{"dropline", "-hV"}, Ask::kUsageError, false, "", "-hV"},
      {{"dropline", "--mute", "-q", "--help"}, Ask::kUsageError, true, "", "-q"},
      {{"dropline", "-h", "-q"}, Ask::kHelp, false, "", ""},
  };
  for (const ArgumentsCase& c : cases) {
    std::string shown;
    for (const char* arg : c.argv) shown += std::string(" ") + arg;
    SCOPED_TRACE(shown);
    const Arguments arguments = ReadArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(arguments.ask, c.ask);
    EXPECT_EQ(arguments.mute, c.mute);
    EXPECT_EQ(arguments.commandLine, c.text);
    EXPECT_EQ(arguments.refused, c.refused);
  }
}

// The help is read on a terminal and on the screen's 80 columns (F1), which cut a longer line.
TEST(Driver, EveryLineOfTheHelpFitsTheScreen) {
  std::istringstream help(HelpText());
  int lines = 0;
  for (std::string line; std::getline(help, line); ++lines) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_GT(lines, 40);
  EXPECT_TRUE(HelpText().starts_with(UsageText()));
}

TEST_F(DriverTest, StartUpGivesTheSharedStateItsFirstValues) {
  test_support::PlayDirectory play;
  test_support::HeadlessSession session("");  // local play's first question finds no key
  // What an earlier run left behind is not kept.
  Board[3] = "1234123412";
  PlayerTable.name[2] = "SOMEBODY";
  TitleText.clear();
  KeyLeft.clear();
  MessageLines.clear();
  ModeLetter = "M";
  GameDate = "01-01-99";
  InRecord.Set(kInSenderName, "SOMEBODY");
  OutRecord.Set(kOutKind, "C");
  TunesMuted = true;
  EXPECT_EQ(test_support::RunUntilExit([] { StartUp(""); }), 3);

  EXPECT_EQ(TitleText, "DREX Dropline V1.1");
  EXPECT_EQ(MessageLines.size(), 1001u);
  EXPECT_EQ(ModeLetter, "");
  EXPECT_EQ(GameDate, "");
  EXPECT_EQ(InRecord.bytes(), std::string(1676, ' '));
  EXPECT_EQ(OutRecord.bytes(), std::string(1526, ' '));
  const std::vector<std::pair<std::string*, int>> keys = {
      {&KeyLeft, 75}, {&KeyRight, 77}, {&KeyUp, 72},   {&KeyDown, 80}, {&KeyHome, 71},
      {&KeyEnd, 79},  {&KeyPgUp, 73},  {&KeyPgDn, 81}, {&KeyIns, 82},  {&KeyDel, 83}};
  for (const auto& [key, code] : keys) EXPECT_EQ(*key, std::string(1, static_cast<char>(code)));
  const int colours[5] = {0, 12, 14, 10, 11};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(PlayerTable.colour[s], colours[s]);
    EXPECT_EQ(PlayerTable.takingPart[s], 1);
    EXPECT_EQ(PlayerTable.name[s], std::string(25, ' '));
    EXPECT_EQ(PlayerTable.answered[s], "N");
  }
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(Board[r], std::string(10, ' '));
  EXPECT_EQ(PlayerCount, 0);
  EXPECT_FALSE(TunesMuted);
  EXPECT_NE(GlyphSet, nullptr);
}

TEST_F(DriverTest, EndProgramClearsTheScreenClosesTheFilesAndEndsWithStatusZero) {
  test_support::TempDir drive;
  std::filesystem::create_directory(drive.path() / "DREX");
  test_support::ScopedEnv drive_env("DROPLINE_DRIVE", drive.path().string());
  test_support::HeadlessSession session("");
  DrawLine(0, 0, 639, 349, kRed, LineKind::FilledBox);
  const RecordFile file = RecordFile::Open("\\DREX\\OPEN.DAT", 4);
  file.Write(1, "ABCD");

  EXPECT_EQ(test_support::RunUntilExit([] { EndProgram(); }), 0);
  EXPECT_TRUE(test_support::PagesEqual(platform::Page{}, test_support::LivePage()));
  // The record is on disk and the file is closed: its handle reaches nothing any more.
  EXPECT_EQ(test_support::ReadWholeFile(drive.path() / "DREX" / "OPEN.DAT"), "ABCD");
  try {
    file.Read(1);
    ADD_FAILURE() << "the file is still open after EndProgram";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Bad file number");
  }
}

TEST_F(DriverTest, AnyArgumentMeansMailPlayWithPicturesFromThatDirectory) {
  test_support::PlayDirectory play;
  // A single letter is mail play: pictures are looked for under that prefix.
  auto run = test_support::RunGame(play.path(), "key Esc\n", {}, {"x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "dropline: File not found: XBOARD.001\n");

  std::filesystem::create_directory(play / "GAMES");
  for (const char* band : {"BOARD.001", "BOARD.002", "BOARD.003", "BOARD.004"}) {
    std::filesystem::copy_file(play / band, play / "GAMES" / band);
  }
  // With the pictures there, the run never asks local play's first question.
  const std::string shot = test_support::ShotPath("mail");
  run = test_support::RunGame(play.path(), "shot " + shot + "\nkey Esc\n", {}, {"c:\\games\\"});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const platform::Page page = test_support::ReadShot(shot);
  EXPECT_NE(test_support::TextAt(page, 22, 3, 19), "How many players?");
  // The same script without an argument is local play, which asks it.
  run = test_support::RunGame(play.path(), "shot " + shot + "\nkey Esc\n", {});
  EXPECT_EQ(test_support::TextAt(test_support::ReadShot(shot), 22, 3, 19), "How many players?");
}

}  // namespace
