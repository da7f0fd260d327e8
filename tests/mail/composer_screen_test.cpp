// What the message composer shows: the bubbles with the tail at the local user's face, the
// headings and lines of a message being written, the questions, the congratulation; and that
// none of it reaches the rows below the question box.

#include <gtest/gtest.h>

#include <string>

#include "board/bubbles.h"
#include "driver/driver.h"
#include "platform/colours.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"

namespace {

using mail_records::Body;
using mail_records::GameText;
using mail_records::Padded;
using test_support::CellInk;
using test_support::PixelOf;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

using mail_records::kBlank;

using test_support::BoxRow;

// The tail of `slot` at both its ends: two white lines, eight black, two white.
void ExpectTail(const platform::Page& page, int slot) {
  const BubbleTail& tail = kBubbleTails[static_cast<std::size_t>(slot)];
  for (const ScreenPoint end : {tail.p, tail.q}) {
    for (int j = 0; j <= 11; ++j) {
      EXPECT_EQ(PixelOf(page, end.x, end.y + j), j <= 1 || j >= 10 ? kWhite : kBlack)
          << "x " << end.x << " y " << end.y + j;
    }
  }
}

// The bottom text row (y 336 to 349, below the question box and its frame) is the same on both
// pages: nothing the composer prints reaches it.
void ExpectFootKept(const platform::Page& before, const platform::Page& after) {
  for (int y = 336; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(PixelOf(after, x, y), PixelOf(before, x, y)) << "x " << x << " y " << y;
    }
  }
}

// Rows from..to inside the bubbles (columns 8 to 48) hold no text.
void ExpectNoTextInRows(const platform::Page& page, int from, int to) {
  for (int row = from; row <= to; ++row) {
    EXPECT_EQ(TextAt(page, row, 8, 48), std::string(41, ' ')) << "row " << row;
  }
}

class ComposerScreen : public test_support::GameTest {
 protected:
  // Runs BOB's or ANN's turn with the script; it ends with status 0.
  void RunTurn(const std::string& sender, const GameText& game, const std::string& local,
               const std::string& keys) {
    test_support::WriteWholeFile(play_ / "DREX/DREX-IN.DAT",
                                 mail_records::IncomingRecord(sender, mail_records::Text(game)));
    test_support::WriteWholeFile(play_ / "DREX/DREX-CFG.DAT", mail_records::LocalUserRecord(local));
    test_support::HeadlessSession session(keys);
    EXPECT_EQ(test_support::RunUntilExit([] { StartUp("./"); }), 0);
  }

  test_support::PlayDirectory play_;
};

// BOB, slot 2 of three, writes to all, then to ANN MARIE.
TEST_F(ComposerScreen, AMessageToAllAndAPrivateOne) {
  GameText game;
  game.moves = "5";
  game.mode = "P";
  game.players = {{"ANN MARIE", 'Y'}, {"BOB", 'Y'}, {"CARL", 'N'}};
  game.messages = {
      {"ANN MARIE", "ALL", kBlank}, {"ANN MARIE", "BOB", kBlank}, {"ANN MARIE", "CARL", kBlank}};
  game.board[7] = "1230000000";

  const std::string question = ShotPath("question");
  const std::string typing = ShotPath("typing");
  const std::string happy = ShotPath("happy");
  const std::string ask_ann = ShotPath("ask-ann");
  const std::string to_ann = ShotPath("to-ann");
  RunTurn("ANN", game, "BOB",
          "key Enter\nkey Enter\nkey Right\nkey Enter\nkey Enter\n"
          "shot " +
              question +
              "\nkey y\n"
              "type Hello all\nkey Enter\ntype Second\nshot " +
              typing +
              "\nkey Enter\nkey Enter\n"
              "shot " +
              happy +
              "\nkey y\n"
              "shot " +
              ask_ann + "\nkey y\ntype Only for you\nkey Enter\nkey Enter\nshot " + to_ann +
              "\nkey Enter\nkey y\n");

  // The bubbles cover the left of the board down to the foot of the screen; what the composer
  // prints then stays in rows 10 to 19, above the question box.
  const platform::Page asked = ReadShot(question);
  ExpectTail(asked, 2);
  EXPECT_EQ(BoxRow(asked, 22), Padded("Would you like to send the same message to All", 49));
  EXPECT_EQ(BoxRow(asked, 23), Padded("other players (Y/N)", 49));
  EXPECT_EQ(CellInk(asked, 22, 3), kYellow);
  EXPECT_TRUE(test_support::PageMatchesGolden("composer-question", asked));
  ExpectNoTextInRows(asked, 9, 20);

  // Line 1 written and shown again in light magenta, line 2 being typed.
  const platform::Page typed = ReadShot(typing);
  EXPECT_EQ(TextAt(typed, 10, 11, 21), "Send To ALL");
  EXPECT_EQ(CellInk(typed, 10, 11), kLightGreen);
  EXPECT_EQ(TextAt(typed, 13, 8, 47), Padded("Hello all", 40));
  EXPECT_EQ(CellInk(typed, 13, 8), kLightMagenta);
  EXPECT_EQ(TextAt(typed, 14, 8, 13), "Second");
  EXPECT_EQ(CellInk(typed, 14, 8), kLightCyan);
  EXPECT_TRUE(test_support::PageMatchesGolden("composer-typing", typed));
  ExpectFootKept(asked, typed);
  ExpectNoTextInRows(typed, 17, 20);

  const platform::Page confirm = ReadShot(happy);
  EXPECT_EQ(BoxRow(confirm, 22), Padded("Are you happy with this message (Y/N)", 49));
  EXPECT_EQ(TextAt(confirm, 14, 8, 47), Padded("Second", 40));
  EXPECT_EQ(CellInk(confirm, 14, 8), kLightMagenta);
  EXPECT_TRUE(test_support::PageMatchesGolden("composer-happy", confirm));
  ExpectFootKept(asked, confirm);
  ExpectNoTextInRows(confirm, 17, 20);

  // The name, inner blank and all, begins the question's second row.
  const platform::Page ask = ReadShot(ask_ann);
  EXPECT_EQ(BoxRow(ask, 22), "Would you like to send a message to              ");
  EXPECT_EQ(BoxRow(ask, 23), Padded("ANN MARIE (Y/N)", 49));

  // The message to all has been cleared away; the private one has its heading two rows lower
  // and its lines one row lower.
  const platform::Page private_message = ReadShot(to_ann);
  EXPECT_EQ(TextAt(private_message, 10, 11, 21), std::string(11, ' '));
  EXPECT_EQ(TextAt(private_message, 12, 8, 35), "To " + Padded("ANN MARIE", 25));
  EXPECT_EQ(CellInk(private_message, 12, 8), kLightGreen);
  EXPECT_EQ(TextAt(private_message, 13, 8, 47), std::string(40, ' '));
  EXPECT_EQ(TextAt(private_message, 14, 8, 47), Padded("Only for you", 40));
  EXPECT_EQ(TextAt(private_message, 15, 8, 47), std::string(40, ' '));
  ExpectTail(private_message, 2);
  ExpectFootKept(asked, private_message);
  ExpectNoTextInRows(private_message, 17, 20);
}

// All three lines of a message, and its heading, are cleared away before the next question:
// after the message to all, and after a private one.
TEST_F(ComposerScreen, EveryLineOfAMessageIsClearedBeforeTheNextQuestion) {
  GameText game;
  game.moves = "5";
  game.mode = "P";
  game.players = {{"ANN", 'Y'}, {"BOB", 'Y'}, {"CARL", 'Y'}};
  game.messages = {{"ANN", "ALL", kBlank}, {"ANN", "BOB", kBlank}, {"ANN", "CARL", kBlank}};
  game.board[7] = "1230000000";

  const std::string ask_ann = ShotPath("ask-ann");
  const std::string ask_carl = ShotPath("ask-carl");
  const std::string three_lines =
      "type One\nkey Enter\ntype Two\nkey Enter\ntype Three\nkey Enter\n";
  RunTurn("ANN", game, "BOB",
          "key Enter\nkey Enter\nkey Right\nkey Enter\nkey Enter\nkey y\n" + three_lines +
              "key y\nshot " + ask_ann + "\nkey y\n" + three_lines + "key y\nshot " + ask_carl +
              "\nkey n\n");

  for (const std::string& shot : {ask_ann, ask_carl}) {
    SCOPED_TRACE(shot);
    const platform::Page page = ReadShot(shot);
    EXPECT_EQ(BoxRow(page, 22), "Would you like to send a message to              ");
    ExpectNoTextInRows(page, 9, 20);
  }
}

// ANN's winning move: the congratulation stands above the first question.
TEST_F(ComposerScreen, AWinnerIsCongratulatedBeforeAnyQuestion) {
  GameText game;
  game.moves = "6";
  game.mode = "P";
  game.players = {{"ANN", 'Y'}, {"BOB", 'Y'}};
  game.messages = {{"BOB", "ALL", kBlank}, {"BOB", "ANN", Body("Your move.")}};
  game.board[6] = "2220000000";
  game.board[7] = "1110000000";

  const std::string question = ShotPath("question");
  RunTurn("BOB", game, "ANN",
          "key Enter\nkey Enter\nkey Right\nkey Right\nkey Right\nkey Enter\n"
          "key Enter\nshot " +
              question + "\nkey n\n");

  const platform::Page page = ReadShot(question);
  EXPECT_EQ(TextAt(page, 18, 8, 48), "Congratulations " + Padded("ANN", 25));
  EXPECT_EQ(TextAt(page, 19, 8, 24), "You Are A Winner!");
  EXPECT_EQ(CellInk(page, 18, 8), kWhite);
  EXPECT_EQ(CellInk(page, 19, 8), kWhite);
  EXPECT_EQ(BoxRow(page, 22), "Would you like to send a message to              ");
  EXPECT_EQ(BoxRow(page, 23), Padded("BOB (Y/N)", 49));
  ExpectTail(page, 1);
  EXPECT_TRUE(test_support::PageMatchesGolden("composer-winner", page));
  ExpectNoTextInRows(page, 20, 20);
}

}  // namespace
