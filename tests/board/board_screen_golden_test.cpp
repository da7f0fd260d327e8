// The whole board screen as SetUpScreen leaves it, pixel for pixel: the band pictures, the
// holes, the turn markers and the pointer under column 1.

#include <gtest/gtest.h>

#include "board/board_screen.h"
#include "platform/ega_screen.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/play_directory.h"

namespace {

using BoardScreenGolden = test_support::GameTest;

TEST_F(BoardScreenGolden, BoardAfterStartUp) {
  test_support::PlayDirectory play;
  test_support::HeadlessSession session("");
  SetUpScreen();
  EXPECT_TRUE(test_support::PageMatchesGolden("board-after-start-up", test_support::LivePage()));
}

}  // namespace
