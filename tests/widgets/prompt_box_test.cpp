#include "widgets/prompt_box.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "support/game_test.h"
#include "support/headless_session.h"

namespace {

using test_support::HeadlessSession;
using test_support::kUnknownCell;

constexpr int kYellow = 14;

// A busy picture with something in and around the box area, so that a restore is visible.
void DrawBackground() {
  DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
  DrawLine(0, 280, 639, 340, 4, LineKind::FilledBox);
  DrawLine(0, 349, 639, 0, 13);
  SetTextColour(10);
  MoveCursor(22, 1);
  PrintText("OLD TEXT UNDER THE BOX ON ROW TWENTY-TWO", true);
}

// What a text row through the box reads: the frame's left edge (several colours in column 1),
// the 49-character text area in columns 3..51 with a blank column either side, the frame's
// right edge in column 53, then the black screen.
std::string BoxRow(const std::string& text) {
  std::string row(1, kUnknownCell);
  row += ' ';
  row += text + std::string(49 - text.size(), ' ');
  row += ' ';
  row += kUnknownCell;
  return row + std::string(27, ' ');
}

// The frame colours along a horizontal line through the middle of the box (y 300) and a
// vertical one (x 200): outside untouched, the five outlines 8 7 15 7 8, a black interior.
void ExpectFrame(const platform::Page& page, int outside) {
  using test_support::PixelOf;
  const int bevel[5] = {8, 7, 15, 7, 8};
  for (int x = 0; x < 640; ++x) {
    int want = outside;
    if (x >= 3 && x <= 7) want = bevel[x - 3];
    if (x >= 418 && x <= 422) want = bevel[422 - x];
    if (x > 7 && x < 418) want = 0;
    ASSERT_EQ(PixelOf(page, x, 300), want) << "x " << x;
  }
  for (int y = 270; y < 350; ++y) {
    int want = outside;
    if (y >= 283 && y <= 287) want = bevel[y - 283];
    if (y >= 330 && y <= 334) want = bevel[334 - y];
    if (y > 287 && y < 330) want = 0;
    ASSERT_EQ(PixelOf(page, 200, y), want) << "y " << y;
  }
  for (int i = 0; i < 5; ++i) {  // the four corners of each outline
    for (auto [x, y] : {std::pair{3 + i, 283 + i}, std::pair{422 - i, 283 + i},
                        std::pair{3 + i, 334 - i}, std::pair{422 - i, 334 - i}}) {
      EXPECT_EQ(PixelOf(page, x, y), bevel[i]) << "(" << x << ", " << y << ")";
    }
  }
}

using PromptFrameTest = test_support::GameTest;
using PromptBoxTest = test_support::GameTest;

TEST_F(PromptFrameTest, FiveOutlinesAroundABlackInterior) {
  HeadlessSession session("");
  DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
  DrawPromptFrame();
  ExpectFrame(test_support::LivePage(), 1);
}

TEST_F(PromptBoxTest, SplitsThePromptOverTheTwoRows) {
  const std::string k49 = "Do you want to see the messages again? (Y/N) 1234";
  const std::string k50 = k49 + "X";
  ASSERT_EQ(k49.size(), 49u);
  struct Case {
    std::string prompt, row22, row23;
  };
  const Case cases[] = {
      {"Another Go (Y/N)", "Another Go (Y/N)", ""},
      {k49, k49, ""},
      {k50, k49, "X"},
      {"NEW GAME, How many players? 2, 3 or 4            (Enter for 2)",
       "NEW GAME, How many players? 2, 3 or 4", "(Enter for 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    const std::string shot = test_support::ShotPath("box");
    HeadlessSession session("shot " + shot + "\nkey y\n");
    EXPECT_EQ(PromptBox(c.prompt, kYellow), "Y");
    const platform::Page page = test_support::ReadShot(shot);
    EXPECT_EQ(test_support::RowText(page, 22), BoxRow(c.row22));
    EXPECT_EQ(test_support::RowText(page, 23), BoxRow(c.row23));
    EXPECT_EQ(test_support::CellInk(page, 22, 3), kYellow);
    EXPECT_EQ(test_support::CellInk(page, 22, 2 + static_cast<int>(c.row22.size())), kYellow);
  }
}

// A second line longer than 49 characters is printed on past the frame and wraps at column 80
// like any text; nothing breaks.
TEST_F(PromptBoxTest, OverlongSecondLineRunsOnPastTheFrame) {
  const std::string prompt = std::string(49, 'A') + std::string(78, 'B') + "CDE";
  const std::string shot = test_support::ShotPath("long");
  HeadlessSession session("shot " + shot + "\nkey n\n");
  EXPECT_EQ(PromptBox(prompt, kYellow), "N");
  const platform::Page page = test_support::ReadShot(shot);
  EXPECT_EQ(test_support::RowText(page, 22), BoxRow(std::string(49, 'A')));
  EXPECT_EQ(test_support::RowText(page, 23),
            std::string(1, kUnknownCell) + " " + std::string(78, 'B'));
  EXPECT_EQ(test_support::TextAt(page, 24, 1, 3), "CDE");
}

TEST_F(PromptBoxTest, ReturnsTheAnsweringKeyUpperCased) {
  struct Case {
    const char* script;
    std::string key;
  };
  const Case cases[] = {
      {"key y", "Y"},
      {"key z", "Z"},
      {"key Y", "Y"},
      {"key `", "`"},  // the neighbours of a..z stay as they are
      {"key {", "{"},
      {"key 2", "2"},
      {"key Enter", "\r"},
      {"key Up", std::string{'\0', 72}},
      {"key Del", std::string{'\0', 83}},
      {"ahead y\nkey n", "N"},  // typed before the box appeared: discarded
      {"ahead Esc\nahead 3\nkey 4", "4"},
      {"click 60 320\nclick 0 0\nkey y", "Y"},  // a click answers no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    HeadlessSession session(std::string(c.script) + "\n");
    EXPECT_EQ(PromptBox("Another Go (Y/N)", kYellow), c.key);
  }
}

TEST_F(PromptBoxTest, PutsThePictureBackAndKeepsItOnPageOne) {
  HeadlessSession session("key y\n");
  DrawBackground();
  const platform::Page before = test_support::PageSnapshot();
  PromptBox("NEW GAME, How many players? 2, 3 or 4            (Enter for 2)", kYellow);
  EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage(0)));
  EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage(1)));
}

TEST_F(PromptBoxTest, DrawsTheFrameOverThePicture) {
  const std::string shot = test_support::ShotPath("frame");
  HeadlessSession session("shot " + shot + "\nkey y\n");
  DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
  PromptBox("", kYellow);
  ExpectFrame(test_support::ReadShot(shot), 1);
}

// A box that any key answers takes a click as well, anywhere, and puts the picture back as
// PromptBox does; Esc still ends the program.
TEST_F(PromptBoxTest, AnyKeyBoxIsAnsweredByAnyKeyOrAClick) {
  for (const char* script : {"click 639 0", "click 200 300", "key x", "key Down"}) {
    SCOPED_TRACE(script);
    const std::string prompt = "Nobody has won yet, press any key.";
    const std::string shot = test_support::ShotPath("box");
    HeadlessSession session("shot " + shot + "\n" + script + "\n");
    DrawBackground();
    const platform::Page before = test_support::PageSnapshot();
    AnyKeyBox(prompt, kYellow);
    EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage(0)));
    EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage(1)));
    EXPECT_EQ(test_support::TextAt(test_support::ReadShot(shot), 22, 3, 51),
              prompt + std::string(49 - prompt.size(), ' '));
  }
  HeadlessSession session("click 5 5\nkey Esc\n");
  EXPECT_EQ(test_support::RunUntilExit([] {
              AnyKeyBox("Game over.  ANN won.  Press any key", kYellow);
              AnyKeyBox("Game over.  ANN won.  Press any key", kYellow);
            }),
            0);
}

// Esc ends the run at once: the caller never sees an answer, and the screen is left as the
// restore made it, not cleared.
TEST_F(PromptBoxTest, EscEndsTheProgramWithoutClearingTheScreen) {
  HeadlessSession session("key Esc\n");
  DrawBackground();
  const platform::Page before = test_support::PageSnapshot();
  bool answered = false;
  EXPECT_EQ(test_support::RunUntilExit([&] {
              PromptBox("Another Go (Y/N)", kYellow);
              answered = true;
            }),
            0);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage()));
}

}  // namespace
