// The speech bubbles and the tail that points at a slot.

#include "board/bubbles.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "rules/game_state.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"

namespace {

using test_support::PixelOf;

class BubblesTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // A blue screen, so black lines show.
    DrawLine(0, 0, 639, 349, kBlue, LineKind::FilledBox);
  }
  test_support::HeadlessSession session_{""};
};

TEST_F(BubblesTest, TheTailIsABlackBandWithTwoWhiteLinesOnEachEdge) {
  DrawBubbleTail(1);
  const platform::Page& page = test_support::LivePage();
  // Down the start point (415, 70): white at 70, 71, 80, 81, black between, untouched around.
  const int expected[] = {kBlue,  kWhite, kWhite, kBlack, kBlack, kBlack, kBlack,
                          kBlack, kBlack, kBlack, kBlack, kWhite, kWhite, kBlue};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(PixelOf(page, 415, 69 + k), expected[k]) << 69 + k;
  // The same at the end point (330, 120).
  for (int k = 0; k < 14; ++k) EXPECT_EQ(PixelOf(page, 330, 119 + k), expected[k]) << 119 + k;
  EXPECT_EQ(PixelOf(page, 414, 69), kBlue);
}

TEST_F(BubblesTest, EverySlotHasItsTailAndOtherNumbersNone) {
  // Each slot's two end points, written out here rather than read from the code's table.
  struct Ends {
    int slot;
    ScreenPoint p;
    ScreenPoint q;
  };
  for (const Ends& tail : {Ends{1, {415, 70}, {330, 120}}, Ends{2, {555, 130}, {385, 180}},
                           Ends{3, {380, 250}, {420, 230}}, Ends{4, {380, 200}, {560, 250}}}) {
    DrawLine(0, 0, 639, 349, kBlue, LineKind::FilledBox);
    DrawBubbleTail(tail.slot);
    const platform::Page& page = test_support::LivePage();
    for (const ScreenPoint p : {tail.p, tail.q}) {
      // Untouched above the band, white at its top two and bottom two lines, black between.
      EXPECT_EQ(PixelOf(page, p.x, p.y - 1), kBlue) << tail.slot;
      EXPECT_EQ(PixelOf(page, p.x, p.y), kWhite) << tail.slot;
      EXPECT_EQ(PixelOf(page, p.x, p.y + 5), kBlack) << tail.slot;
      EXPECT_EQ(PixelOf(page, p.x, p.y + 11), kWhite) << tail.slot;
      EXPECT_EQ(PixelOf(page, p.x, p.y + 12), kBlue) << tail.slot;
    }
  }
  DrawLine(0, 0, 639, 349, kBlue, LineKind::FilledBox);
  const platform::Page before = test_support::PageSnapshot();
  for (const int slot : {0, 5, -1}) DrawBubbleTail(slot);
  EXPECT_TRUE(test_support::PagesEqual(before, test_support::LivePage()));
}

TEST_F(BubblesTest, ThePicturesAreReadAfterTheCommandLineText) {
  test_support::PlayDirectory play;
  std::filesystem::create_directory(play / "PICS");
  for (const char* name : {"BUBBLE.001", "BUBBLE.002", "BUBBLE.003", "BUBBLE.004"}) {
    std::filesystem::rename(play / name, play / "PICS" / name);
  }
  CommandLineText = "C:\\PICS\\";
  ShowBubbles();
  // The first picture's top-left corner is the screen's.
  EXPECT_NE(PixelOf(test_support::LivePage(), 200, 200), kBlue);

  std::filesystem::remove(play / "PICS" / "BUBBLE.003");
  try {
    ShowBubbles();
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "File not found");
    EXPECT_EQ(error.path, "C:\\PICS\\BUBBLE.003");
  }
}

}  // namespace
