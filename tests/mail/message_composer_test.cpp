// The local user's turn of a mail game, run in-process from the incoming record to the outgoing
// one: the move, the messages typed for the other players, and the whole text that goes out,
// compared with texts written from the format.

#include "mail/message_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "board/board_geometry.h"
#include "driver/driver.h"
#include "exchange/game_ident.h"
#include "exchange/message_text.h"
#include "platform/colours.h"
#include "platform/text.h"
#include "rules/random.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/temp_drive.h"
#include "support/tune_logs.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using mail_records::Body;
using mail_records::GameText;
using mail_records::Padded;

using mail_records::kBlank;

using mail_records::kOutgoingFields;

// The keys of a turn up to the composer: Enter at the message panel, any key at the move
// prompt, Right to the column, Enter to drop, any key at the outcome.
std::string KeysToMove(int column) {
  std::string keys = "key Enter\nkey Enter\n";
  for (int c = 1; c < column; ++c) keys += "key Right\n";
  return keys + "key Enter\nkey Enter\n";
}

class ComposerTest : public test_support::GameTest {
 protected:
  fs::path Drex(const std::string& name) const { return play_ / ("DREX/" + name); }

  // Runs a mail turn of `local` for the game `sender` sent, with `keys` from the message panel
  // on; the status it ended with.
  int RunTurn(const std::string& sender, const std::string& text, const std::string& local,
              const std::string& keys, const std::string& option = "MUSIC OFF") {
    test_support::WriteWholeFile(Drex("DREX-IN.DAT"), mail_records::IncomingRecord(sender, text));
    test_support::WriteWholeFile(Drex("DREX-CFG.DAT"), mail_records::LocalUserRecord(local) +
                                                           mail_records::OptionRecord(option));
    test_support::HeadlessSession session(keys);
    return test_support::RunUntilExit([] { StartUp("./"); });
  }
  std::string Outgoing() const { return test_support::ReadWholeFile(Drex("DREX-OUT.DAT")); }

  test_support::PlayDirectory play_;
};

// The first move of a new game: ANN (slot 1) against BOB, who started it, a piece in column 4
// and a message to BOB. Date and identifier are made now; the move count starts at 1; BOB's
// flag "N" becomes "Y" in a game of two.
TEST_F(ComposerTest, TheFirstMoveOfANewGameIsWrittenFieldByField) {
  const GameText incoming =
      mail_records::FirstMoveGame("LET US PLAY", "BOB", {{"ANN", 'Y'}, {"BOB", 'N'}});
  const std::string keys =
      KeysToMove(4) + "key y\ntype Your move, Bob.\nkey Enter\nkey Enter\nkey Enter\nkey y\n";
  ASSERT_EQ(RunTurn("BOB", mail_records::Text(incoming), "ANN", keys), 0);

  const std::string record = Outgoing();
  ASSERT_EQ(record.size(), 1526u);
  // The identifier: the time of the virtual clock, which started at 12:00:00 and moves a tick
  // per reading, and a number below 200000.
  const std::string text = record.substr(0, 1500);
  const std::string ident = mail_records::IdentifierAfter(text, "LET US PLAY:BOB:01-06-94:");
  ASSERT_TRUE(mail_records::IsGameIdent(ident, R"(12\.00\.[0-5][0-9])"));

  const std::string expected =
      mail_records::AnnBobFirstMoveText("LET US PLAY:BOB:01-06-94:" + ident + ":");
  EXPECT_TRUE(test_support::GameTextsEqual(expected, RightTrimmed(text)));
  EXPECT_TRUE(test_support::RecordsEqual(mail_records::OutgoingRecord(expected, "BOB", "P"), record,
                                         kOutgoingFields));
}

struct TurnCase {
  const char* what = "";
  GameText incoming;
  std::string sender;
  std::string local;
  std::string keys;  // from the message panel on
  GameText outgoing;
  std::string next;
  std::string kind;
};
// A game of three in progress, BOB in slot 2 to move; everybody may be sent a message.
GameText ThreePlayers() {
  GameText game;
  game.moves = "5";
  game.mode = "P";
  game.players = {{"ANN", 'Y'}, {"BOB", 'Y'}, {"CARL", 'Y'}};
  game.messages = {{"ANN", "ALL", kBlank}, {"ANN", "BOB", Body("Go on.")}, {"ANN", "CARL", kBlank}};
  game.board[7] = "1230000000";
  game.board[6] = "1000000000";
  game.last_move = "1";
  return game;
}

TurnCase LocalUserInSlotTwo() {
  TurnCase c;
  c.what = "three players, the local user in slot 2";
  c.incoming = ThreePlayers();
  c.sender = "ANN";
  c.local = "BOB";
  // A message to all, typed, rejected and corrected from its first line: the second line keeps
  // what was typed. Then one to ANN; none to CARL.
  c.keys = KeysToMove(2) +
           "key y\n"
           "type Helo all\nkey Enter\ntype second line\nkey Enter\nkey Enter\nkey n\n"
           "type Hello all\nkey Enter\nkey Enter\nkey Enter\nkey y\n"
           "key y\ntype Only for Ann\nkey Enter\nkey Enter\nkey Enter\nkey y\n"
           "key n\n";
  c.outgoing = c.incoming;
  c.outgoing.moves = "6";
  c.outgoing.messages = {{"BOB", "ALL", Body("Hello all", "second line")},
                         {"BOB", "ANN", Body("Only for Ann")},
                         {"BOB", "CARL", kBlank}};
  c.outgoing.board[6] = "1200000000";
  c.outgoing.last_move = "2";
  c.next = "CARL";
  c.kind = "P";
  return c;
}

// Four players, DORA in slot 4 to move: BOB's flag is "N", so he is not asked about and his
// block is blank; the flags go out as they came; the game goes on to slot 1.
TurnCase FlagNNotAsked() {
  TurnCase c;
  c.what = "four players, a flag N is not asked";
  c.incoming.moves = "12";
  c.incoming.mode = "P";
  c.incoming.players = {{"ANN", 'Y'}, {"BOB", 'N'}, {"CARL DE VRIES", 'Y'}, {"DORA", 'N'}};
  c.incoming.messages = {{"CARL DE VRIES", "ALL", kBlank},
                         {"CARL DE VRIES", "ANN", kBlank},
                         {"CARL DE VRIES", "BOB", kBlank},
                         {"CARL DE VRIES", "DORA", kBlank}};
  c.incoming.board[7] = "1234000000";
  c.incoming.last_move = "4";
  c.sender = "CARL DE VRIES";
  c.local = "DORA";
  c.keys = KeysToMove(10) +
           "key n\nkey n\nkey y\ntype Hi Carl\nkey Enter\nkey Enter\nkey Enter\nkey y\n";
  c.outgoing = c.incoming;
  c.outgoing.moves = "13";
  c.outgoing.messages = {{"DORA", "ALL", kBlank},
                         {"DORA", "ANN", kBlank},
                         {"DORA", "BOB", kBlank},
                         {"DORA", "CARL DE VRIES", Body("Hi Carl")}};
  c.outgoing.board[7] = "1234000004";
  c.outgoing.last_move = "10";
  c.next = "ANN";
  c.kind = "P";
  return c;
}

// Only a flag of exactly "Y" is asked about: a lower-case "y" or any other letter a hostile text
// carries counts as not answered, and its player gets a blank block.
TurnCase OnlyFlagYIsAsked() {
  TurnCase c = FlagNNotAsked();
  c.what = "only a flag of exactly Y is asked about";
  c.incoming.players = {{"ANN", 'y'}, {"BOB", 'X'}, {"CARL DE VRIES", 'Y'}, {"DORA", 'N'}};
  c.outgoing.players = c.incoming.players;
  // No to all, then only CARL is asked.
  c.keys = KeysToMove(10) + "key n\nkey y\ntype Hi Carl\nkey Enter\nkey Enter\nkey Enter\nkey y\n";
  return c;
}

// Two players, both flags "N" in the incoming game.
GameText TwoPlayers(const std::string& moves) {
  GameText game;
  game.moves = moves;
  game.mode = "P";
  game.players = {{"ANN", 'N'}, {"BOB", 'N'}};
  game.messages = {{"BOB", "ALL", kBlank}, {"BOB", "ANN", kBlank}};
  return game;
}

TurnCase Win() {
  TurnCase c;
  c.what = "a win ends the game with the move count unchanged";
  c.incoming = TwoPlayers("6");
  c.incoming.board[6] = "2220000000";
  c.incoming.board[7] = "1110000000";
  c.sender = "BOB";
  c.local = "ANN";
  c.keys = KeysToMove(4) + "key n\n";
  c.outgoing = c.incoming;
  c.outgoing.mode = "R";
  c.outgoing.players = {{"ANN", 'Y'}, {"BOB", 'Y'}};
  c.outgoing.messages = {{"ANN", "ALL", kBlank}, {"ANN", "BOB", kBlank}};
  c.outgoing.board[7] = "1111000000";
  c.outgoing.last_move = "4";
  c.next = "BOB";
  c.kind = "R";
  return c;
}

// Every cell taken but the top of column 1, with no four in a line anywhere. A piece of slot 1
// there makes none either; one of slot 2 completes a line.
const std::array<std::string, 8> kAlmostFull = {"0212221222", "2112221222", "2122122112",
                                                "2111211121", "1212211221", "1212221211",
                                                "2121112112", "1112112121"};

TurnCase LastPiece(const char* what, const std::string& local, char piece,
                   const std::string& next) {
  TurnCase c;
  c.what = what;
  c.incoming = TwoPlayers("78");
  c.incoming.board = kAlmostFull;
  c.sender = local == "ANN" ? "BOB" : "ANN";
  c.local = local;
  c.keys = KeysToMove(1) + "key n\n";
  c.outgoing = c.incoming;
  c.outgoing.mode = "R";
  c.outgoing.players = {{"ANN", 'Y'}, {"BOB", 'Y'}};
  c.outgoing.messages = {{local, "ALL", kBlank}, {local, c.sender, kBlank}};
  c.outgoing.board[0][0] = piece;
  c.outgoing.last_move = "1";
  c.next = next;
  c.kind = "R";
  return c;
}

// A game of two whose text comes to `length` characters after ANN's move into column 1: the
// first field is filled up to that. The incoming text is one character shorter when the move
// count gains a digit.
TurnCase TextOfLength(const char* what, std::size_t length, const std::string& moves_in,
                      const std::string& moves_out) {
  TurnCase c;
  c.what = what;
  c.incoming = TwoPlayers(moves_in);
  c.sender = "BOB";
  c.local = "ANN";
  c.keys = KeysToMove(1) + "key n\n";
  c.outgoing = c.incoming;
  c.outgoing.moves = moves_out;
  c.outgoing.players = {{"ANN", 'Y'}, {"BOB", 'Y'}};
  c.outgoing.messages = {{"ANN", "ALL", kBlank}, {"ANN", "BOB", kBlank}};
  c.outgoing.board[7] = "1000000000";
  c.outgoing.origin_text = "";
  const std::string origin(length - mail_records::Text(c.outgoing).size(), 'o');
  c.incoming.origin_text = origin;
  c.outgoing.origin_text = origin;
  c.next = "BOB";
  c.kind = "P";
  return c;
}

// A ":" in the first field of a new game splits it in two for every later reader: fields 3 to 5
// are taken one field early, so the origin name goes out as the date, the date as the
// identifier and the identifier's first number, plus one, as the move count.
TurnCase ColonInFirstField() {
  TurnCase c = TextOfLength("", 900, "5", "");
  c.what = "a colon in the first field moves fields 3 to 5";
  c.incoming.origin_text = "A:B";
  c.incoming.origin_name = "BOB";
  c.incoming.date = "01-06-94";
  c.incoming.identifier = "12.00.00.1";
  c.outgoing.origin_text = "A";
  c.outgoing.origin_name = "B";
  c.outgoing.date = "BOB";
  c.outgoing.identifier = "01-06-94";
  c.outgoing.moves = "13";
  return c;
}

// BOB's turn of ThreePlayers() into column 2, with messages to all and to ANN written by `keys`
// after the move; CARL is asked about and gets none.
TurnCase ThreePlayersWriting(const char* what, const std::string& keys, const std::string& to_all,
                             const std::string& to_ann) {
  TurnCase c = LocalUserInSlotTwo();
  c.what = what;
  c.keys = KeysToMove(2) + keys;
  c.outgoing.messages = {{"BOB", "ALL", to_all}, {"BOB", "ANN", to_ann}, {"BOB", "CARL", kBlank}};
  return c;
}

// Three lines each, every line of both messages goes out in its 40 columns.
TurnCase ThreeLineMessages() {
  return ThreePlayersWriting(
      "three-line messages keep all three lines",
      "key y\ntype To all one\nkey Enter\ntype To all two\nkey Enter\ntype To all three\n"
      "key Enter\nkey y\n"
      "key y\ntype Ann one\nkey Enter\ntype Ann two\nkey Enter\ntype Ann three\nkey Enter\n"
      "key y\nkey n\n",
      Body("To all one", "To all two", "To all three"), Body("Ann one", "Ann two", "Ann three"));
}

// Keys other than Y and N at each of the four questions are asked about again; they neither
// answer nor reach a line.
TurnCase StrayKeysAtQuestions() {
  const std::string stray = "key x\nkey 5\nkey Space\nkey Enter\nkey Backspace\n";
  return ThreePlayersWriting("keys other than Y and N ask the question again",
                             stray + "key y\ntype Hello all\nkey Enter\nkey Enter\nkey Enter\n" +
                                 stray + "key y\n" + stray +
                                 "key y\ntype For Ann\nkey Enter\nkey Enter\nkey Enter\n" + stray +
                                 "key y\n" + stray + "key n\n",
                             Body("Hello all"), Body("For Ann"));
}

// Esc ends a line as Enter does: what was typed stays in it.
TurnCase EscEndedLines() {
  return ThreePlayersWriting(
      "a line ended with Esc keeps what was typed",
      "key y\ntype First\nkey Esc\ntype Second\nkey Esc\nkey Esc\nkey y\n"
      "key y\ntype Only Ann\nkey Enter\nkey Enter\ntype Third\nkey Esc\nkey y\nkey n\n",
      Body("First", "Second"), Body("Only Ann", "", "Third"));
}

// Only one of the date and the identifier empty: both go out as they came; a new pair is made
// only when both are empty.
TurnCase OneOfDateAndIdentifierEmpty(const char* what, const std::string& date,
                                     const std::string& identifier) {
  TurnCase c = TextOfLength("", 900, "3", "4");
  c.what = what;
  c.incoming.date = date;
  c.incoming.identifier = identifier;
  c.outgoing.date = date;
  c.outgoing.identifier = identifier;
  // The first field was filled for the usual date and identifier: it makes up the difference.
  const std::size_t lost = std::string("01-06-94").size() + std::string("12.00.00.1").size() -
                           date.size() - identifier.size();
  c.incoming.origin_text += std::string(lost, 'o');
  c.outgoing.origin_text = c.incoming.origin_text;
  return c;
}

class ComposedTurn : public ComposerTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(ComposedTurn, WritesTheWholeTextForTheNextPlayer) {
  const TurnCase& c = GetParam();
  ASSERT_EQ(RunTurn(c.sender, mail_records::Text(c.incoming), c.local, c.keys), 0);
  const std::string expected = mail_records::Text(c.outgoing);
  const std::string record = Outgoing();
  EXPECT_TRUE(
      test_support::GameTextsEqual(expected.substr(0, 1500), RightTrimmed(record.substr(0, 1500))));
  EXPECT_TRUE(test_support::RecordsEqual(mail_records::OutgoingRecord(expected, c.next, c.kind),
                                         record, kOutgoingFields));
}

INSTANTIATE_TEST_SUITE_P(
    Composer, ComposedTurn,
    testing::Values(LocalUserInSlotTwo(), FlagNNotAsked(), Win(),
                    LastPiece("the 80th piece without a win fills the board", "ANN", '1', "BOB"),
                    LastPiece("the 80th piece that makes four is a win", "BOB", '2', "ANN"),
                    TextOfLength("a text of exactly 1500 characters", 1500, "10", "11"),
                    TextOfLength("a move count beyond 32767 stays there", 700, "99999", "32767"),
                    OnlyFlagYIsAsked(), ColonInFirstField(), ThreeLineMessages(),
                    StrayKeysAtQuestions(), EscEndedLines(),
                    OneOfDateAndIdentifierEmpty("an empty date alone is kept", "", "12.00.00.1"),
                    OneOfDateAndIdentifierEmpty("an empty identifier alone is kept", "01-06-94",
                                                ""),
                    TextOfLength("a text of 1501 characters loses its last", 1501, "9", "10")),
    test_support::NameFromWhat());

// The move and its outcome: the prompt names the local user, then one of three notices, with
// the tune of a win or of a full board (music is on) and the winning line lit.
struct OutcomeCase {
  const char* what;
  TurnCase turn;
  std::string notice;  // the prompt box's first row
  std::string sound_log;
  std::vector<std::pair<int, int>> lit;  // cells (row, column) shown white
  bool congratulated = false;
};
class Outcome : public ComposerTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, IsAnnouncedWithItsTune) {
  const OutcomeCase& c = GetParam();
  const test_support::TempDir logs;
  const fs::path log = logs.path() / "sound.log";
  const test_support::ScopedEnv sound("DROPLINE_SOUND_LOG", log.string());
  const std::string prompt = test_support::ShotPath("prompt");
  const std::string notice = test_support::ShotPath("notice");
  std::string keys = "key Enter\nshot " + prompt + "\nkey Enter\n";
  for (int column = 1; column < DecimalValue(c.turn.outgoing.last_move); ++column) {
    keys += "key Right\n";
  }
  const std::string composer = test_support::ShotPath("composer");
  keys += "key Enter\nshot " + notice + "\nkey Enter\nshot " + composer + "\nkey n\n";
  ASSERT_EQ(
      RunTurn(c.turn.sender, mail_records::Text(c.turn.incoming), c.turn.local, keys, "MUSIC ON"),
      0);

  EXPECT_EQ(test_support::TextAt(test_support::ReadShot(prompt), 22, 3, 51),
            Padded(c.turn.local + " please make your move.", 49));
  const platform::Page shown = test_support::ReadShot(notice);
  EXPECT_EQ(test_support::TextAt(shown, 22, 3, 51), Padded(c.notice, 49));
  for (const auto& [row, column] : c.lit) {
    const auto [x, y] = CellCentre(row, column);
    EXPECT_EQ(test_support::PixelOf(shown, x, y), kWhite) << "row " << row << " column " << column;
  }
  EXPECT_EQ(fs::exists(log) ? test_support::ReadWholeFile(log) : "", c.sound_log);

  // The bubbles' rows 18 and 19 congratulate the winner, and nobody else.
  const platform::Page bubbles = test_support::ReadShot(composer);
  EXPECT_EQ(test_support::TextAt(bubbles, 18, 8, 48),
            c.congratulated ? "Congratulations " + Padded(c.turn.local, 25) : std::string(41, ' '));
  EXPECT_EQ(test_support::TextAt(bubbles, 19, 8, 24),
            c.congratulated ? "You Are A Winner!" : std::string(17, ' '));
}

INSTANTIATE_TEST_SUITE_P(Composer, Outcome,
                         testing::Values(OutcomeCase{"a win",
                                                     Win(),
                                                     "Game over.  ANN won.  Press any key",
                                                     test_support::kWinTuneLog,
                                                     {{8, 1}, {8, 2}, {8, 3}, {8, 4}},
                                                     true},
                                         OutcomeCase{"the 80th piece without a win",
                                                     LastPiece("", "ANN", '1', "BOB"),
                                                     "Game over.  Nobody has won, press any key.",
                                                     test_support::kFullBoardTuneLog,
                                                     {}},
                                         OutcomeCase{"the 80th piece that makes four",
                                                     LastPiece("", "BOB", '2', "ANN"),
                                                     "Game over.  BOB won.  Press any key",
                                                     test_support::kWinTuneLog,
                                                     {{1, 1}},
                                                     true},
                                         OutcomeCase{"the game goes on",
                                                     TextOfLength("", 900, "3", "4"),
                                                     "Nobody has won yet, press any key.",
                                                     "",
                                                     {}}),
                         test_support::NameFromWhat());

// Runs that end before the composer writes: the outgoing file keeps what it held.
struct EndCase {
  const char* what;
  std::string keys;  // from the message panel on
};
class NothingWritten : public ComposerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(NothingWritten, TheOutgoingFileKeepsWhatItHeld) {
  GameText game = ThreePlayers();
  game.board[0] = "0000000002";  // column 10 is full
  for (int row = 1; row < 8; ++row) game.board[static_cast<std::size_t>(row)][9] = '1';
  const std::string earlier = std::string(1526, 'e') + std::string(150, 'f');
  test_support::WriteWholeFile(Drex("DREX-OUT.DAT"), earlier);

  ASSERT_EQ(RunTurn("ANN", mail_records::Text(game), "BOB", GetParam().keys), 0);
  EXPECT_EQ(Outgoing(), earlier);
}

const std::string kToMessage = KeysToMove(2) + "key y\n";

INSTANTIATE_TEST_SUITE_P(
    Composer, NothingWritten,
    testing::Values(EndCase{"Esc at the move prompt", "key Enter\nkey Esc\n"},
                    EndCase{"Esc in the chooser", "key Enter\nkey Enter\nkey Right\nkey Esc\n"},
                    EndCase{"a full column", KeysToMove(10)},
                    EndCase{"Esc at nobody has won yet",
                            "key Enter\nkey Enter\nkey Enter\nkey Esc\n"},
                    EndCase{"Esc at the message to all", KeysToMove(2) + "key Esc\n"},
                    EndCase{"Esc at are you happy",
                            kToMessage + "type Hello\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n"},
                    EndCase{"Esc at a private message", KeysToMove(2) + "key n\nkey Esc\n"}),
    test_support::NameFromWhat());

// A mode letter other than P, M and R is no turn: the run ends at once, whatever keys follow,
// and nothing is written.
TEST_F(ComposerTest, AnUnknownModeLetterEndsTheRunWritingNothing) {
  GameText game = ThreePlayers();
  game.mode = "X";
  const std::string earlier = std::string(1526, 'e') + std::string(150, 'f');
  test_support::WriteWholeFile(Drex("DREX-OUT.DAT"), earlier);
  ASSERT_EQ(RunTurn("ANN", mail_records::Text(game), "BOB", KeysToMove(2) + "key n\nkey n\n"), 0);
  EXPECT_EQ(Outgoing(), earlier);
}

class GameIdentTest : public test_support::GameTest {};

// The time of day as the clock gives it, then a number below 200000 without leading zeros.
TEST_F(GameIdentTest, IsTheTimeAndANumberBelow200000) {
  struct Case {
    double seconds;  // the clock's time of day, inside a timer tick
    const char* time;
  };
  for (const Case& c : {Case{0.5, "00.00.00"}, Case{9 * 3600 + 5 * 60 + 3.5, "09.05.03"},
                        Case{23 * 3600 + 59 * 60 + 58.5, "23.59.58"}}) {
    test_support::HeadlessSession session("", {2026, 12, 21, c.seconds});
    SeedRandom(static_cast<float>(c.seconds));
    const std::string ident = MakeGameIdent();
    EXPECT_EQ(ident.substr(0, 9), std::string(c.time) + ".");
  }

  test_support::HeadlessSession session("", {2026, 12, 21, 12 * 3600.0});
  SeedRandom(1234.5f);
  std::size_t shortest = 99;
  std::size_t longest = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::string ident = MakeGameIdent();
    ASSERT_TRUE(mail_records::IsGameIdent(ident, R"([0-2][0-9]\.[0-5][0-9]\.[0-5][0-9])"));
    shortest = std::min(shortest, ident.size());
    longest = std::max(longest, ident.size());
  }
  EXPECT_GE(shortest, 10u);
  EXPECT_EQ(longest, 15u);
}

TEST_F(GameIdentTest, TheDateIsDayMonthAndTwoDigitsOfTheYear) {
  test_support::HeadlessSession session("", {2007, 3, 9, 0.0});
  EXPECT_EQ(TodaysGameDate(), "09-03-07");
}

}  // namespace
