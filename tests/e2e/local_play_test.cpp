// Whole local games through the real binary, driven by key scripts, checked on the screenshots'
// pixels and on the sound log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/tune_logs.h"

namespace {

using test_support::PixelOf;
using test_support::ReadShot;
using test_support::ShotPath;

using test_support::CellColour;

int MarkerColour(const platform::Page& page, int slot) {
  const ScreenPoint marker = kSlotPlaces[static_cast<std::size_t>(slot)].marker;
  return PixelOf(page, marker.x, marker.y);
}

// The slots' colours as the players see them: light red, yellow, light green, light cyan.
constexpr int kSlotColour[5] = {kBlack, kLightRed, kYellow, kLightGreen, kLightCyan};

// Builds a key script, keeping track of where the pointer stands between turns.
class Script {
 public:
  Script& Key(const std::string& name) { return Line("key " + name); }
  Script& Type(const std::string& text) { return Line("type " + text); }
  Script& Shot(const std::string& path) { return Line("shot " + path); }
  Script& Click(ScreenPoint at) {
    return Line("click " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  // A click on the column, at `at` within it; the pointer moves there.
  Script& ClickDrop(int column, ScreenPoint at) {
    pointer_ = column;
    return Click(at);
  }
  // Two to four players, answered at the first question, then their names.
  Script& Players(const std::vector<std::string>& names) {
    Key(names.size() == 2 ? "Enter" : std::to_string(names.size()));
    for (const std::string& name : names) Type(name).Key("Enter");
    return *this;
  }
  Script& Drop(int column) {
    for (; pointer_ < column; ++pointer_) Key("Right");
    for (; pointer_ > column; --pointer_) Key("Left");
    return Key("Enter");
  }
  Script& NewGame() {
    pointer_ = 1;
    return *this;
  }
  std::string text() const { return text_; }

 private:
  Script& Line(const std::string& line) {
    text_ += line + "\n";
    return *this;
  }
  std::string text_;
  int pointer_ = 1;
};

using test_support::kFullBoardTuneLog;
using test_support::kWinTuneLog;

// 80 moves of two players that fill the board without four in a line anywhere.
const std::vector<int> kFullBoardMoves = {
    1, 2, 2, 7, 4, 6,  6, 5, 1, 9,  9, 4, 8,  8, 7, 10, 5, 10, 3, 1, 7,  10, 4,  6, 8, 3, 9,
    3, 4, 5, 1, 3, 6,  5, 7, 9, 10, 8, 2, 10, 9, 9, 8,  7, 3,  7, 4, 10, 2,  2,  5, 6, 8, 4,
    6, 2, 3, 5, 1, 10, 6, 7, 4, 5,  3, 9, 8,  2, 1, 8,  4, 5,  6, 9, 7,  3,  10, 1, 2, 1};

class LocalPlay : public testing::Test {
 protected:
  test_support::PlayDirectory play_;
};

TEST_F(LocalPlay, TwoPlayersToAVerticalWin) {
  const std::string shot = ShotPath("won");
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : {1, 2, 1, 2, 1, 2, 1}) script.Drop(column);
  script.Shot(shot).Key("n");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, kWinTuneLog);

  const platform::Page page = ReadShot(shot);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(CellColour(page, row, 1), kWhite) << "row " << row;
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(CellColour(page, row, 2), kYellow) << "row " << row;
  EXPECT_EQ(CellColour(page, 5, 2), kBlack);
  EXPECT_EQ(test_support::TextAt(page, 22, 3, 44), "Game over, player 1 won.  Another Go (Y/N)");
  // The whole picture: pieces, lit line, panel and question box, pixel for pixel.
  EXPECT_TRUE(test_support::PageMatchesGolden("won-board", page));
}

// Three or four players take turns in slot order, round and round; a slot nobody plays in
// never gets a turn.
class TurnOrder : public LocalPlay, public testing::WithParamInterface<int> {};

TEST_P(TurnOrder, PlayersTakeTurnsInSlotOrder) {
  const int players = GetParam();
  const std::vector<std::string> all_names = {"ANNA", "BORIS", "CLARA", "DORA"};
  Script script;
  script.Players({all_names.begin(), all_names.begin() + players});
  std::vector<std::string> shots;
  for (int turn = 0; turn < 9; ++turn) {
    shots.push_back(ShotPath("turn" + std::to_string(turn)));
    script.Shot(shots.back()).Drop(turn + 1);
  }
  const std::string question = ShotPath("question");
  script.Key("Esc").Shot(question).Key("N");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  for (int turn = 0; turn < 9; ++turn) {
    const platform::Page page = ReadShot(shots[static_cast<std::size_t>(turn)]);
    const int player = turn % players + 1;  // 1, 2, 3, (4,) 1, ...
    for (int slot = 1; slot <= 4; ++slot) {
      EXPECT_EQ(MarkerColour(page, slot), slot == player ? kSlotColour[slot] : kBlack)
          << "turn " << turn << " slot " << slot;
    }
    // The previous turn's piece landed in row 8 of its column in its player's colour.
    if (turn > 0) {
      EXPECT_EQ(CellColour(page, 8, turn), kSlotColour[(turn - 1) % players + 1])
          << "turn " << turn;
    }
  }
  EXPECT_EQ(test_support::TextAt(ReadShot(question), 22, 3, 45),
            "Game over.  Nobody won.  Another go ? (Y/N)");
  EXPECT_EQ(run.sound_log, "");
}

INSTANTIATE_TEST_SUITE_P(LocalPlay, TurnOrder, testing::Values(3, 4),
                         [](const testing::TestParamInfo<int>& param_info) {
                           return std::to_string(param_info.param) + "Players";
                         });

TEST_F(LocalPlay, EscAtAQuestionEndsAtOnceWithoutClearingTheScreen) {
  const std::string end = ShotPath("end");
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : {3, 4, 3, 4, 3, 4, 3}) script.Drop(column);
  script.Key("Esc");

  const auto run =
      test_support::RunGame(play_.path(), script.text(), {{"DROPLINE_SCREENSHOT", end}});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  // Nothing after the answer happened: no new board, the won game is still on the screen.
  const platform::Page page = ReadShot(end);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(CellColour(page, row, 3), kWhite);
  EXPECT_EQ(CellColour(page, 8, 4), kYellow);
}

TEST_F(LocalPlay, AFullBoardPlaysTuneTwoAndTheNextGameAsksEverythingAgain) {
  const std::vector<int>& moves = kFullBoardMoves;
  const std::vector<std::string> final_board = {"2121211221", "2211212122", "1212212122",
                                                "1211122112", "1121211221", "2121221112",
                                                "1122111212", "1211222122"};
  const std::string full = ShotPath("full");
  const std::string count_question = ShotPath("count");
  const std::string name_entry = ShotPath("name");
  const std::string won = ShotPath("won");
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : moves) script.Drop(column);
  script.Shot(full).Key("y");
  script.NewGame().Shot(count_question).Key("Enter").Shot(name_entry).Type("CARL").Key("Enter");
  script.Type("DORA").Key("Enter");
  for (int column : {5, 6, 5, 6, 5, 6, 5}) script.Drop(column);
  script.Shot(won).Key("N");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, kFullBoardTuneLog + kWinTuneLog);

  const platform::Page page = ReadShot(full);
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 10; ++column) {
      const char owner = final_board[static_cast<std::size_t>(row - 1)][column - 1];
      EXPECT_EQ(CellColour(page, row, column), owner == '1' ? kLightRed : kYellow)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(test_support::TextAt(page, 22, 3, 45), "Game over.  Nobody won.  Another go ? (Y/N)");

  // The new round starts from an empty board and asks for the count and the names again.
  const platform::Page count = ReadShot(count_question);
  EXPECT_EQ(test_support::TextAt(count, 22, 3, 43), "How many players? 2, 3 or 4 (Enter for 2)");
  for (int column = 1; column <= 10; ++column) EXPECT_EQ(CellColour(count, 8, column), kBlack);
  const platform::Page name = ReadShot(name_entry);
  EXPECT_EQ(test_support::TextAt(name, 23, 3, 17), "Player 1's Name");
  EXPECT_EQ(test_support::CellInk(name, 23, 3), kLightRed);
  EXPECT_EQ(test_support::TextAt(name, 23, 21, 44), std::string(24, ' '));

  const platform::Page second = ReadShot(won);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(CellColour(second, row, 5), kWhite);
  EXPECT_EQ(test_support::TextAt(second, 22, 3, 44), "Game over, player 1 won.  Another Go (Y/N)");
}

TEST_F(LocalPlay, AFullColumnAsksTheSamePlayerAgainWithThePointerStillThere) {
  const std::string shot = ShotPath("after");
  const std::string before = ShotPath("before");
  Script script;
  script.Players({"ANNA", "BORIS"});
  // Column 1 filled 1,2,1,2,... by alternate turns, then player 1 tries it again.
  for (int i = 0; i < 8; ++i) script.Drop(1);
  script.Shot(before).Drop(1).Shot(shot).Drop(2).Key("Esc").Key("N");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const platform::Page page = ReadShot(shot);
  EXPECT_EQ(MarkerColour(page, 1), kLightRed);  // still player 1's turn
  EXPECT_EQ(MarkerColour(page, 2), kBlack);
  // Nothing was drawn or said: the screen is as it was before the rejected drop.
  EXPECT_TRUE(test_support::PagesEqual(ReadShot(before), page));
}

TEST_F(LocalPlay, OtherKeysRepeatTheCountQuestionAndABlankNameIsAskedAgain) {
  const std::string asked_again = ShotPath("again");
  const std::string blank_name = ShotPath("blank");
  Script script;
  for (const char* key : {"1", "5", "x", "Up", "Left"}) script.Key(key);
  script.Shot(asked_again).Key("3");
  script.Key("Enter").Shot(blank_name);  // player 1 leaves the name blank
  script.Type("ANNA").Key("Enter").Type("BORIS").Key("Enter").Type("CLARA").Key("Enter");
  const std::string question = ShotPath("question");
  script.Key("Esc").Shot(question).Key("N");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(test_support::TextAt(ReadShot(asked_again), 22, 3, 43),
            "How many players? 2, 3 or 4 (Enter for 2)");
  const platform::Page page = ReadShot(blank_name);
  EXPECT_EQ(test_support::TextAt(page, 23, 3, 17), "Player 1's Name");
  EXPECT_EQ(test_support::CellInk(page, 23, 20),
            kYellow);  // the cursor is back at the field's start

  // ANNA became player 1: slot 1 shows a player's face, not the empty-slot picture of slot 4,
  // and no typed name reached the chooser as a drop.
  const platform::Page end = ReadShot(question);
  int differing = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 88; ++x)
      differing += PixelOf(end, 405 + x, 2 + y) != PixelOf(end, 543 + x, 245 + y);
  }
  EXPECT_GT(differing, 100);
  for (int column = 1; column <= 10; ++column) EXPECT_EQ(CellColour(end, 8, column), kBlack);
}

TEST_F(LocalPlay, TheEightiethPieceThatCompletesALineWins) {
  // 79 moves without four in a line; player 2's 80th piece in column 7 completes row 1.
  const std::vector<int> moves = {
      6, 7, 4, 4,  6,  10, 3, 3, 8, 1, 10, 5, 5, 7,  9, 9, 1,  2, 3, 9, 7, 1, 10, 5, 8, 6, 2,
      1, 2, 3, 10, 4,  8,  4, 9, 6, 9, 7,  5, 8, 1,  9, 8, 10, 7, 6, 3, 3, 2, 5,  6, 2, 8, 7,
      1, 1, 5, 2,  10, 3,  4, 2, 9, 7, 10, 5, 6, 10, 8, 1, 4,  6, 4, 4, 9, 5, 2,  8, 3, 7};
  const std::string won = ShotPath("won");
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : moves) script.Drop(column);
  script.Shot(won).Key("N");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, kWinTuneLog);
  const platform::Page page = ReadShot(won);
  EXPECT_EQ(test_support::TextAt(page, 22, 3, 44), "Game over, player 2 won.  Another Go (Y/N)");
  for (int column = 4; column <= 8; ++column) EXPECT_EQ(CellColour(page, 1, column), kWhite);
  EXPECT_EQ(CellColour(page, 1, 3), kLightRed);
}

// The same game played with the keys and with clicks: clicks on holes and in the pointer strip
// drop where Right, Left and Enter do, a click on a full column is Enter on it, and clicks at
// the questions, in the name field and off the columns change nothing and never reach the
// chooser later. The screens mid-game and at the end are the same, pixel for pixel, and the
// tunes too.
TEST_F(LocalPlay, AGameWonWithClicksLooksAndSoundsAsWithTheKeys) {
  // Column 5 filled by both players in turn; player 1 tries it again, then wins in column 1.
  const std::vector<int> moves = {5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 1, 2, 1, 2, 1};
  const std::string keyed_mid = ShotPath("keyed-mid");
  const std::string keyed_end = ShotPath("keyed-end");
  Script keyed;
  keyed.Players({"ANNA", "BORIS"});
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (i == 8) keyed.Shot(keyed_mid);
    keyed.Drop(moves[i]);
  }
  keyed.Shot(keyed_end).Key("n");

  const std::string clicked_mid = ShotPath("clicked-mid");
  const std::string clicked_end = ShotPath("clicked-end");
  Script clicked;
  // A click at the count question and one in the name field, over column 2 of the strip.
  clicked.Click({80, 330}).Key("Enter").Type("AN").Click({80, 330}).Type("NA").Key("Enter");
  clicked.Type("BORIS").Key("Enter");
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const int column = moves[i];
    if (i == 8) clicked.Shot(clicked_mid);
    if (i == 3) clicked.Click({500, 120}).Click({44, 200});  // the panel, beside column 1
    // Alternately a hole of the column, a row that goes round, and its pointer cell.
    const int row = static_cast<int>(i % 8) + 1;
    clicked.ClickDrop(column, i % 2 == 0 ? CellCentre(row, column)
                                         : ScreenPoint{PointerRight(column) - 1, kPointerBottom});
  }
  clicked.Shot(clicked_end).Click({300, 300}).Key("n");

  const auto keyed_run = test_support::RunGame(play_.path(), keyed.text(), {});
  ASSERT_EQ(keyed_run.status, 0) << keyed_run.stderr_text;
  const auto clicked_run = test_support::RunGame(play_.path(), clicked.text(), {});
  ASSERT_EQ(clicked_run.status, 0) << clicked_run.stderr_text;

  const platform::Page end = ReadShot(keyed_end);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(CellColour(end, row, 1), kWhite) << "row " << row;
  EXPECT_EQ(test_support::TextAt(end, 22, 3, 44), "Game over, player 1 won.  Another Go (Y/N)");
  EXPECT_TRUE(test_support::PagesEqual(end, ReadShot(clicked_end)));
  const platform::Page mid = ReadShot(keyed_mid);
  EXPECT_EQ(CellColour(mid, 1, 5), kYellow);
  EXPECT_TRUE(test_support::PagesEqual(mid, ReadShot(clicked_mid)));
  EXPECT_EQ(keyed_run.sound_log, kWinTuneLog);
  EXPECT_EQ(clicked_run.sound_log, keyed_run.sound_log);
  // The players take turns, ANNA twice in a row after the full column; one title for that.
  std::string titles;
  for (int turn = 0; turn < 15; ++turn) {
    titles += turn % 2 == 0 ? "Dropline - ANNA's turn\n" : "Dropline - BORIS's turn\n";
  }
  EXPECT_EQ(keyed_run.title_log, titles + "Dropline\n");
  EXPECT_EQ(clicked_run.title_log, keyed_run.title_log);
}

// The window's title names whose turn it is, the name trimmed (blanks inside kept), and goes back
// to "Dropline" when a game ends; the questions before the first turn keep it.
TEST_F(LocalPlay, TheTitleNamesWhoseTurnItIs) {
  Script script;
  script.Players({"ANNA", "BO B", "CARL   "});
  script.Drop(1).Drop(2).Drop(3).Key("Esc").Key("y");
  script.NewGame().Players({"DORA", "EVE"}).Drop(4).Key("Esc").Key("n");

  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.title_log,
            "Dropline - ANNA's turn\n"
            "Dropline - BO B's turn\n"
            "Dropline - CARL's turn\n"
            "Dropline - ANNA's turn\n"
            "Dropline\n"
            "Dropline - DORA's turn\n"
            "Dropline - EVE's turn\n"
            "Dropline\n");
}

// --mute silences the tunes of local play, which otherwise always sound: a full board's, then a
// win's, and nothing reaches the sound log.
TEST_F(LocalPlay, MuteSilencesTheTunes) {
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : kFullBoardMoves) script.Drop(column);
  script.Key("y").NewGame().Players({"CARL", "DORA"});
  for (int column : {5, 6, 5, 6, 5, 6, 5}) script.Drop(column);
  script.Key("n");
  const auto run = test_support::RunGame(play_.path(), script.text(), {}, {"--mute"});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, "");
}

// F1 at the count question, in the chooser and at "Another Go" shows the help over the screen;
// leaving it puts back the very screen it covered, and the game goes on as if F1 had never been
// pressed: Esc in the help ends nothing.
TEST_F(LocalPlay, F1ShowsTheHelpAndTheGameGoesOnAsIfNothingHappened) {
  struct Pause {
    std::string before, after;
  };
  const Pause count{ShotPath("count-before"), ShotPath("count-after")};
  const Pause chooser{ShotPath("chooser-before"), ShotPath("chooser-after")};
  const Pause again{ShotPath("again-before"), ShotPath("again-after")};
  const std::string help = ShotPath("help");
  const std::string help_turned = ShotPath("help-turned");
  const std::string plain_end = ShotPath("plain-end");
  const std::vector<int> moves = {3, 4, 3, 4, 3, 4, 3};

  Script plain;
  plain.Players({"ANNA", "BORIS"});
  for (int column : moves) plain.Drop(column);
  plain.Shot(plain_end).Key("n");

  Script script;
  script.Shot(count.before).Key("F1").Shot(help).Key("Enter").Shot(help_turned).Key("Esc");
  script.Shot(count.after).Players({"ANNA", "BORIS"});
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (i == 3) script.Shot(chooser.before).Key("F1").Key("F1").Shot(chooser.after);
    script.Drop(moves[i]);
  }
  script.Shot(again.before).Key("F1").Click({320, 175}).Key("F1").Shot(again.after).Key("n");

  const auto plain_run = test_support::RunGame(play_.path(), plain.text(), {});
  ASSERT_EQ(plain_run.status, 0) << plain_run.stderr_text;
  const auto run = test_support::RunGame(play_.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, plain_run.sound_log);

  platform::Page after_all{};
  for (const Pause& pause : {count, chooser, again}) {
    SCOPED_TRACE(pause.before);
    after_all = ReadShot(pause.after);
    EXPECT_TRUE(test_support::PagesEqual(ReadShot(pause.before), after_all));
  }
  const platform::Page end = ReadShot(plain_end);
  EXPECT_EQ(test_support::TextAt(end, 22, 3, 44), "Game over, player 1 won.  Another Go (Y/N)");
  EXPECT_TRUE(test_support::PagesEqual(end, after_all));

  const platform::Page page = ReadShot(help);
  EXPECT_EQ(test_support::TextAt(page, 1, 1, 15), "Usage: dropline");
  EXPECT_TRUE(test_support::PageMatchesGolden("help-page-1", page));
  EXPECT_EQ(test_support::TextAt(ReadShot(help_turned), 25, 1, 12), "Page 2 of 4.");
}

TEST(LocalPlayFaults, AMissingPictureEndsTheRunNamingTheFile) {
  test_support::PlayDirectory play;
  std::filesystem::remove(play / "BOARD.002");
  const auto run = test_support::RunGame(play.path(), "key Esc\n", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "dropline: File not found: BOARD.002\n");
}

TEST(LocalPlayFaults, AnExhaustedKeyScriptEndsWithStatusThree) {
  test_support::PlayDirectory play;
  const auto run = test_support::RunGame(play.path(), "key Enter\ntype ANNA\n", {});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.stderr_text, "dropline: key script exhausted\n");
}

}  // namespace
