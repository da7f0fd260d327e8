// What drex-host watch says of a waiting turn: the three kinds of turn, the opponents listed.

#include "host/turn_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_model.h"

namespace {

using drex_host::TurnKind;
using drex_host::TurnNotice;
using drex_host::WaitingTurn;

TEST(ListOfNames, AsASentenceListsThem) {
  EXPECT_EQ(drex_host::ListOfNames({}), "");
  EXPECT_EQ(drex_host::ListOfNames({"ANN"}), "ANN");
  EXPECT_EQ(drex_host::ListOfNames({"ANN", "CARL"}), "ANN and CARL");
  EXPECT_EQ(drex_host::ListOfNames({"ANN", "BOB", "CARL"}), "ANN, BOB and CARL");
}

// The turn the last mover of `game` sent, of the kind given.
WaitingTurn TurnOf(const game_model::MailGame& game, TurnKind kind) {
  WaitingTurn waiting;
  waiting.turn.gameIdent = game.ident();
  waiting.turn.move = game.move_count();
  waiting.turn.kind = kind;
  waiting.turn.player = game.LastMover();
  waiting.turn.next = kind == TurnKind::kResult ? "" : game.Mover();
  waiting.turn.text = kind == TurnKind::kMove ? game.ShownText() : game.Text();
  return waiting;
}

TEST(NoticeOf, EachKindOfTurn) {
  game_model::MailGame two({"ANN", "BOB"});
  two.Start("14.03.07.88412");
  two.Play({1, {}});
  EXPECT_EQ(drex_host::NoticeOf(TurnOf(two, TurnKind::kPlay), "14.03.07.88412", "BOB").summary,
            "Your move in game 14.03.07.88412 against ANN");
  EXPECT_EQ(drex_host::NoticeOf(TurnOf(two, TurnKind::kPlay), "14.03.07.88412", "BOB").body,
            "ANN made move 1.");

  // DAVE sees ANN's first move; BOB moves next.
  game_model::MailGame four({"ANN", "BOB", "CARL", "DAVE"});
  four.Start("09.15.00.12345");
  four.Play({3, {}});
  const TurnNotice seen =
      drex_host::NoticeOf(TurnOf(four, TurnKind::kMove), "09.15.00.12345-1a2b3c4d", "DAVE");
  EXPECT_EQ(seen.summary,
            "A move to see in game 09.15.00.12345-1a2b3c4d against ANN, BOB and CARL");
  EXPECT_EQ(seen.body, "ANN made move 1; BOB moves next.");

  // ANN's fourth piece in column 1 wins; CARL gets the result.
  game_model::MailGame three({"ANN", "BOB", "CARL"});
  three.Start("09.15.00.12345");
  for (int round = 0; round < 4 && !three.over(); ++round) {
    three.Play({1, {}});
    if (!three.over()) three.Play({2, {}});
    if (!three.over()) three.Play({3, {}});
  }
  ASSERT_TRUE(three.won());
  const TurnNotice result =
      drex_host::NoticeOf(TurnOf(three, TurnKind::kResult), "09.15.00.12345", "CARL");
  EXPECT_EQ(result.summary, "The result of game 09.15.00.12345 against ANN and BOB");
  // As status says it: a result carries the move count of the move before it.
  EXPECT_EQ(result.body, "Game over at move 9: ANN won.");
}

}  // namespace
