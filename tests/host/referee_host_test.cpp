// The host as referee, through drex-host and the real game: a turn is taken only from the
// player whose move it was, as the next move, on the board the game left. Each forged or broken
// turn is built from a genuine turn of the game by one change and put into the inbox beside it;
// it is refused with its reason, stays where it is, and the genuine game plays to its end as it
// would without it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game_model.h"
#include "host/mail_message.h"
#include "support/case_names.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using test_support::HostWorld;
using test_support::PrintTo;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

using game_model::FieldsOf;
using game_model::Joined;
std::size_t FieldStarting(const std::vector<std::string>& fields, const std::string& start) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].rfind(start, 0) == 0) return i;
  }
  throw std::logic_error("no field " + start);
}

// The text with the cell at row (1 the top) and column set to `value` ('0' empty, '1'..'4').
std::string WithCell(const std::string& text, int row, int column, char value) {
  std::vector<std::string> fields = FieldsOf(text);
  const std::size_t board = FieldStarting(fields, "GAME=");
  const std::size_t at = board + static_cast<std::size_t>(10 * (row - 1) + column - 1);
  fields[at] = (at == board ? "GAME=" : "") + std::string(1, value);
  return Joined(fields);
}
// The text with field `index` (0 the first) replaced.
std::string WithField(const std::string& text, std::size_t index, const std::string& value) {
  std::vector<std::string> fields = FieldsOf(text);
  fields.at(index) = value;
  return Joined(fields);
}
std::string WithKeyword(const std::string& text, const std::string& keyword,
                        const std::string& value) {
  std::vector<std::string> fields = FieldsOf(text);
  fields[FieldStarting(fields, keyword)] = keyword + value;
  return Joined(fields);
}
constexpr std::size_t kMoveCountField = 4;
constexpr std::size_t kModeField = 5;

// A turn with its move count, in the headers and the text, set to `move`.
void SetMove(TurnMessage& turn, int move) {
  turn.move = move;
  turn.text = WithField(turn.text, kMoveCountField, std::to_string(move));
}

// Every turn in a Maildir (new/ and cur/), parsed, with its file.
struct Held {
  fs::path file;
  TurnMessage turn;
};
std::vector<Held> TurnsIn(const fs::path& maildir) {
  std::vector<Held> turns;
  for (const char* folder : {"new", "cur"}) {
    for (const fs::path& file : HostWorld::MessagesIn(maildir, folder)) {
      const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(file));
      if (parsed.turn) turns.push_back({file, *parsed.turn});
    }
  }
  return turns;
}

// The genuine turn of this move (the result when `move` is 0) in the inbox.
Held GenuineTurn(const fs::path& maildir, int move) {
  for (const Held& held : TurnsIn(maildir)) {
    const bool result = held.turn.kind == TurnKind::kResult;
    if (move == 0 ? result : !result && held.turn.move == move) return held;
  }
  throw std::logic_error("no turn of move " + std::to_string(move));
}

// Puts a forged message into the inbox, before or after the genuine turn in the order the host
// takes them (the file's time, oldest first).
fs::path Inject(const fs::path& maildir, const std::string& name, const std::string& bytes,
                const fs::path& genuine, bool before) {
  const fs::path file = maildir / "new" / name;
  WriteWholeFile(file, bytes);
  fs::last_write_time(file, fs::last_write_time(genuine) + std::chrono::seconds(before ? -5 : 5));
  return file;
}

// A game of two in which ANN wins in column 1 at move 7: ANN 1, BOB 2, ANN 1, ... Its runs in
// order, each with the player who runs and the keys.
class TwoPlayerGame {
 public:
  explicit TwoPlayerGame(HostWorld& world) : world_(world) {
    for (const char* name : {"ANN", "BOB"}) EXPECT_EQ(world_.Init(name).status, 0);
    EXPECT_EQ(world_
                  .Host({"config", world_.Dir("ANN").string(), "--add-player", "BOB",
                         "--add-mail-system", "E,MYBBS,QWK,001"})
                  .status,
              0);
  }
  static constexpr int kSteps = 8;  // seven moves, and BOB's run that shows the result

  // Runs step `step` (0 the first move); its run.
  test_support::CommandRun Step(int step) {
    if (step == 7) return world_.Run("BOB", MailGame::ShowKeys());
    const Move move{step % 2 == 0 ? 1 : 2, {}};
    const std::string mover = game_.Mover();
    const std::string keys = step == 0 ? game_.FirstMoveKeys(move) : game_.MoveKeys(move);
    const test_support::CommandRun run =
        step == 0 ? world_.New(mover, keys) : world_.Run(mover, keys);
    if (step == 0) game_.Start(GenuineTurn(world_.Inbox("BOB"), 1).turn.gameIdent);
    game_.Play(move);
    return run;
  }
  static std::string Actor(int step) { return step == 7 || step % 2 == 1 ? "BOB" : "ANN"; }
  const MailGame& game() const { return game_; }

 private:
  HostWorld& world_;
  MailGame game_{{"ANN", "BOB"}};
};

// What the status report says of the game once it is over, for either player.
std::string OverLine(const std::string& ident) {
  return "game " + ident + " started 21-12-26, players ANN, BOB, 7 turns kept: game over at " +
         "move 6: ANN won\n";
}

// A forged or broken turn: built from the genuine turn `from_move` (0: the result) in the
// addressee's inbox, put there before step `before_step`, ahead of the genuine turn or after it.
struct Forgery {
  const char* what;
  int before_step;
  std::string addressee;
  int from_move;
  bool ahead;
  std::function<void(TurnMessage&)> change;
  std::string reason;  // "" : it waits beside the genuine turn until that is taken
  std::string later_reason;
};

// Move 3 is ANN's in column 1; the board then holds ANN's pieces in rows 8 and 7 of column 1
// and BOB's in row 8 of column 2.
const std::string kPieceOfMove3 =
    "the board is not the last one plus ANN's piece in row 7 of "
    "column 1: ";

const Forgery kForgeries[] = {
    {"another sender", 3, "BOB", 3, true, [](TurnMessage& t) { t.from = "mallory@evil.example"; },
     "sent from mallory@evil.example, but the roster gives ANN's address as ann@localhost", ""},
    {"a move count plus 0", 3, "BOB", 3, true, [](TurnMessage& t) { SetMove(t, 2); },
     "move 2, but the last move seen was 2", ""},
    {"a move count plus 2", 3, "BOB", 3, true, [](TurnMessage& t) { SetMove(t, 5); },
     "move 5, but the last move seen was 2", ""},
    {"a mover out of turn", 3, "BOB", 3, true,
     [](TurnMessage& t) {
       t.player = "BOB";
       t.from = "bob@localhost";
     },
     "move 3 is BOB's, but it was ANN's turn", ""},
    {"a player renamed", 3, "BOB", 3, true,
     [](TurnMessage& t) {
       std::vector<std::string> fields = FieldsOf(t.text);
       fields.at(FieldStarting(fields, "PLAY=") + 1) = "ANA";
       t.text = Joined(fields);
       t.roster.at(0).name = "ANA";
     },
     // The players are part of what tells one game from another: this is none known here.
     "move 3 of a game not seen here before, which is joined at move 1", ""},
    {"a piece removed", 3, "BOB", 3, true,
     [](TurnMessage& t) { t.text = WithCell(t.text, 8, 2, '0'); },
     kPieceOfMove3 + "row 8, column 2 is empty, not BOB's", ""},
    {"a piece added", 3, "BOB", 3, true,
     [](TurnMessage& t) { t.text = WithCell(t.text, 8, 5, '1'); },
     kPieceOfMove3 + "row 8, column 5 is ANN's, not empty", ""},
    {"a piece in the wrong column", 3, "BOB", 3, true,
     [](TurnMessage& t) { t.text = WithCell(WithCell(t.text, 7, 1, '0'), 8, 3, '1'); },
     kPieceOfMove3 + "row 7, column 1 is empty, not ANN's", ""},
    {"a floating piece", 3, "BOB", 3, true,
     [](TurnMessage& t) { t.text = WithCell(WithCell(t.text, 7, 1, '0'), 5, 1, '1'); },
     "the board is not written as it lies: row 7, column 1 is \"0\", not \"1\"", ""},
    {"a result without four", 3, "BOB", 3, true,
     [](TurnMessage& t) {
       SetMove(t, 2);
       t.kind = TurnKind::kResult;
       t.next = "";
       t.text = WithField(t.text, kModeField, "R");
     },
     "a result, but ANN's piece in row 7 of column 1 makes no line of four and the board is not "
     "full (3 pieces)",
     ""},
    {"a result with four but the wrong winner", 7, "BOB", 0, true,
     [](TurnMessage& t) {
       t.player = "BOB";
       t.from = "bob@localhost";
     },
     "the result is BOB's, but it was ANN's turn", ""},
    {"a turn after the result", 8, "BOB", 0, true,
     [](TurnMessage& t) {
       SetMove(t, 7);
       t.kind = TurnKind::kPlay;
       t.next = "BOB";
       t.text = WithField(t.text, kModeField, "P");
     },
     "move 7, but the game ended with its result at move 6", ""},
    {"a replay with a new Message-ID", 4, "BOB", 3, true,
     [](TurnMessage& t) { t.messageId = "replay." + t.messageId; },
     "move 3, but the last move seen was 4: move 3 was taken already", ""},
    {"move 1 sent again after the result", 8, "BOB", 1, true,
     [](TurnMessage& t) { t.messageId = "again." + t.messageId; },
     "move 1, but the game ended with its result at move 6", ""},
    {"a fork", 3, "BOB", 3, false,
     [](TurnMessage& t) {
       t.messageId = "fork." + t.messageId;
       t.text = WithKeyword(WithCell(WithCell(t.text, 7, 1, '0'), 8, 5, '1'), "LASTMOVE=", "5");
     },
     "", "move 3, but the last move seen was 4: a second, different move 3 (the first one stands)"},
};

class ForgedTurnTest : public testing::TestWithParam<Forgery> {};

TEST_P(ForgedTurnTest, IsRefusedAndTheGenuineGamePlaysOn) {
  const Forgery& f = GetParam();
  HostWorld world;
  TwoPlayerGame game(world);
  const fs::path inbox = world.Inbox(f.addressee);
  std::string stderr_after;  // of the addressee's runs after the forgery came
  fs::path forged;
  std::string forged_bytes;
  for (int step = 0; step <= TwoPlayerGame::kSteps; ++step) {
    if (step == f.before_step) {
      const Held genuine = GenuineTurn(inbox, f.from_move);
      TurnMessage turn = genuine.turn;
      f.change(turn);
      forged_bytes = FormatTurnMessage(turn);
      forged = Inject(inbox, "0.forged", forged_bytes, genuine.file, f.ahead);
      const std::string status =
          world.Host({"status", world.Dir(f.addressee).string()}).stdout_text;
      const std::string line = f.reason.empty()
                                   ? "waiting: 0.forged: game " + turn.gameIdent + " move " +
                                         std::to_string(turn.move) + " from ANN (your move)\n"
                                   : "refused: 0.forged: " + f.reason + "\n";
      EXPECT_NE(status.find(line), std::string::npos) << status;
    }
    if (step == TwoPlayerGame::kSteps) break;
    const auto run = game.Step(step);
    ASSERT_EQ(run.status, 0) << "step " << step << "\n" << run.stdout_text << run.stderr_text;
    if (step >= f.before_step && TwoPlayerGame::Actor(step) == f.addressee) {
      stderr_after += run.stderr_text;
    }
  }
  // Nothing is left to take: the forgery is never played.
  const auto last = world.Run(f.addressee, MailGame::ShowKeys());
  EXPECT_EQ(last.status, 4) << last.stdout_text << last.stderr_text;
  stderr_after += last.stderr_text;

  const std::string ident = game.game().ident();
  const std::string reason = f.reason.empty() ? f.later_reason : f.reason;
  const std::string notice =
      "drex-host: " + forged.string() + ": " + reason + "; left in the inbox\n";
  const std::size_t named = stderr_after.find(notice);
  EXPECT_NE(named, std::string::npos) << stderr_after;
  EXPECT_EQ(stderr_after.find(notice, named + 1), std::string::npos) << "named twice";
  for (const char* name : {"ANN", "BOB"}) {
    const std::string status = world.Host({"status", world.Dir(name).string()}).stdout_text;
    EXPECT_NE(status.find(OverLine(ident)), std::string::npos) << name << "\n" << status;
    if (name == f.addressee) {
      EXPECT_NE(status.find("refused: 0.forged: " + reason + "\n"), std::string::npos) << status;
    }
  }
  // Its bytes and place are as they came; ANN got exactly BOB's three moves.
  EXPECT_EQ(ReadWholeFile(forged), forged_bytes);
  EXPECT_EQ(TurnsIn(world.Inbox("ANN")).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Referee, ForgedTurnTest, testing::ValuesIn(kForgeries),
                         test_support::NameFromWhat());

// The forgery a third user of the machine can make: a copy of ANN's move 3 under its own
// Message-ID, From another address and with a doctored board (ANN three high in column 1, BOB's
// piece gone), put before or after the genuine turn. BOB's host refuses it at once, plays the
// genuine move, and ANN receives one move 4.
class ThirdUserTest : public testing::TestWithParam<bool> {};

TEST_P(ThirdUserTest, ForgeryIsRefusedAndTheGameDoesNotFork) {
  HostWorld world;
  TwoPlayerGame game(world);
  for (int step = 0; step < 3; ++step) ASSERT_EQ(game.Step(step).status, 0) << step;
  const Held genuine = GenuineTurn(world.Inbox("BOB"), 3);
  TurnMessage forged = genuine.turn;
  forged.from = "mallory@evil.example";
  forged.text = WithCell(WithCell(forged.text, 6, 1, '1'), 8, 2, '0');
  const fs::path file =
      Inject(world.Inbox("BOB"), "0.forged", FormatTurnMessage(forged), genuine.file, GetParam());
  const std::string ident = genuine.turn.gameIdent;
  const std::string reason =
      "sent from mallory@evil.example, but the roster gives ANN's address as ann@localhost";

  const auto status = world.Host({"status", world.Dir("BOB").string()});
  EXPECT_EQ(status.stdout_text,
            "installation of BOB <bob@localhost>, inbox " + world.Inbox("BOB").string() + "\n" +
                "game " + ident + " started 21-12-26, players ANN, BOB, 2 turns kept: move 2 " +
                "made, ANN's move\n" + "waiting: " + genuine.file.filename().string() + ": game " +
                ident + " move 3 from ANN (your move)\n" + "refused: 0.forged: " + reason + "\n");

  const auto run = game.Step(3);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "game " + ident + " move 4: P to ANN\n");
  EXPECT_EQ(run.stderr_text,
            "drex-host: " + file.string() + ": " + reason + "; left in the inbox\n");
  const auto again = world.Run("BOB", game.game().MoveKeys(Move{2, {}}));
  EXPECT_EQ(again.status, 4);
  EXPECT_EQ(again.stderr_text, "drex-host: No turn waits in " + world.Inbox("BOB").string() + "\n");

  int fours = 0;
  for (const Held& held : TurnsIn(world.Inbox("ANN"))) fours += held.turn.move == 4 ? 1 : 0;
  EXPECT_EQ(fours, 1);
  EXPECT_TRUE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Referee, ThirdUserTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& placed) {
                           return std::string(placed.param ? "Before" : "After") + "TheGenuineTurn";
                         });

// In a game of three the copy of move 1 (from ANN) and the turn of move 2 (from BOB) come from
// different senders: CARL gets BOB's first. It waits, is not taken, and is played once ANN's
// move has been shown.
TEST(HostRefereeTest, EarlyMailWaitsForTheMoveBeforeIt) {
  HostWorld world;
  for (const char* name : {"ANN", "BOB", "CARL"}) ASSERT_EQ(world.Init(name).status, 0);
  ASSERT_EQ(world
                .Host({"config", world.Dir("ANN").string(), "--add-player", "BOB", "--add-player",
                       "CARL", "--add-mail-system", "E,MYBBS,QWK,001"})
                .status,
            0);
  MailGame game({"ANN", "BOB", "CARL"});
  const Move first{1, {}};
  ASSERT_EQ(world.New("ANN", game.FirstMoveKeys(first)).status, 0);
  const Held copy = GenuineTurn(world.Inbox("CARL"), 1);
  game.Start(copy.turn.gameIdent);
  game.Play(first);
  // The copy is held up on its way.
  const fs::path on_the_way = world.root() / "on-the-way";
  fs::rename(copy.file, on_the_way);
  const Move second{2, {}};
  const auto bob = world.Run("BOB", game.MoveKeys(second));
  ASSERT_EQ(bob.status, 0) << bob.stderr_text;
  game.Play(second);
  const Held early = GenuineTurn(world.Inbox("CARL"), 2);
  const std::string ident = copy.turn.gameIdent;
  const std::string inbox = world.Inbox("CARL").string();

  const std::string early_line = "early: " + early.file.filename().string() + ": game " + ident +
                                 " move 2 from BOB (your move; it comes after move 1, not taken "
                                 "here yet)\n";
  EXPECT_EQ(world.Host({"status", world.Dir("CARL").string()}).stdout_text,
            "installation of CARL <carl@localhost>, inbox " + inbox + "\nno games yet\n" +
                "no turn waits in the inbox\n" + early_line);
  const Move third{3, {}};
  const auto none = world.Run("CARL", game.MoveKeys(third));
  EXPECT_EQ(none.status, 4);
  EXPECT_EQ(none.stderr_text, "drex-host: No turn waits in " + inbox +
                                  " (1 turn waits after a move not taken here yet)\n");

  // The copy arrives: it is shown, then BOB's move is played.
  fs::rename(on_the_way, copy.file);
  fs::last_write_time(copy.file, fs::file_time_type::clock::now());
  EXPECT_EQ(world.Host({"status", world.Dir("CARL").string()}).stdout_text,
            "installation of CARL <carl@localhost>, inbox " + inbox + "\nno games yet\n" +
                "waiting: " + copy.file.filename().string() + ": game " + ident +
                " move 1 from ANN (a move to see)\n" + early_line);
  const auto shown = world.Run("CARL", MailGame::ShowKeys());
  EXPECT_EQ(shown.status, 0) << shown.stderr_text;
  EXPECT_EQ(shown.stdout_text, "game " + ident + " move 1 from ANN: the move was shown\n");
  const auto played = world.Run("CARL", game.MoveKeys(third));
  EXPECT_EQ(played.status, 0) << played.stderr_text;
  EXPECT_EQ(played.stdout_text, "game " + ident + " move 3: P to ANN M to BOB\n");
  EXPECT_EQ(played.stderr_text, "");
}

// ---- Random games with random forgeries ----

// One change to one field of a turn, drawn at random: each makes a turn no genuine one is.
using Rng = std::mt19937;
int Draw(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// A player of the game other than `name`.
std::string OtherPlayer(Rng& rng, const std::vector<std::string>& players,
                        const std::string& name) {
  std::string other = name;
  while (other == name)
    other = players[static_cast<std::size_t>(Draw(rng, 0, static_cast<int>(players.size()) - 1))];
  return other;
}

// What was changed, for a failure's message.
std::string Mutate(Rng& rng, TurnMessage& turn, const std::vector<std::string>& players) {
  const bool result = turn.kind == TurnKind::kResult;
  while (true) {
    switch (Draw(rng, 0, 7)) {
      case 0:
        turn.from = "mallory@evil.example";
        return "From";
      case 1: {
        const int by = std::vector<int>{-1, 1, 2}[static_cast<std::size_t>(Draw(rng, 0, 2))];
        SetMove(turn, turn.move + by);
        return "the move count by " + std::to_string(by);
      }
      case 2:
        turn.player = OtherPlayer(rng, players, turn.player);
        return "the mover " + turn.player;
      case 3:
        if (result) continue;  // a result names nobody to move next
        turn.next = OtherPlayer(rng, players, turn.next);
        return "the next player " + turn.next;
      case 4:
        if (result) continue;
        turn.kind = turn.kind == TurnKind::kPlay ? TurnKind::kMove : TurnKind::kPlay;
        return "the kind";
      case 5: {
        const int row = Draw(rng, 1, 8);
        const int column = Draw(rng, 1, 10);
        const std::vector<std::string> fields = FieldsOf(turn.text);
        const std::string& cell = fields[FieldStarting(fields, "GAME=") +
                                         static_cast<std::size_t>(10 * (row - 1) + column - 1)];
        char value = cell.back();
        while (value == cell.back())
          value = static_cast<char>('0' + Draw(rng, 0, static_cast<int>(players.size())));
        turn.text = WithCell(turn.text, row, column, value);
        return "row " + std::to_string(row) + ", column " + std::to_string(column);
      }
      case 6: {
        const std::vector<std::string> fields = FieldsOf(turn.text);
        const std::string was = fields[FieldStarting(fields, "LASTMOVE=")].substr(9);
        std::string column = was;
        while (column == was) column = std::to_string(Draw(rng, 1, 10));
        turn.text = WithKeyword(turn.text, "LASTMOVE=", column);
        return "the last move's column " + column;
      }
      case 7:
        // A first move brings the game's first fields with it: only a later one is judged by them.
        if (turn.move == 1 && !result) continue;
        turn.text = WithField(turn.text, 0, "Forged by mail");
        return "field 1";
    }
  }
}

// Random legal games of two to four players through drex-host, with one-field changes of random
// turns put into the addressee's inbox before or after the genuine one: every genuine turn is
// taken as the game goes (a refused one would leave a run with nothing to take) and every forged
// one is refused in the end, its file as it came.
TEST(HostRefereeTest, RandomForgeriesAreRefusedAndGenuineTurnsTaken) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng rng(seed);
  const int games = test_support::kAddressSanitizer ? 1 : 3;
  const std::vector<std::string> names = {"ANN", "BOB", "CARL", "DAN"};
  for (int g = 0; g < games; ++g) {
    const std::vector<std::string> players(names.begin(), names.begin() + Draw(rng, 2, 4));
    SCOPED_TRACE("game of " + std::to_string(players.size()));
    HostWorld world;
    std::vector<std::string> config = {"config", world.Dir("ANN").string()};
    for (const std::string& name : players) {
      ASSERT_EQ(world.Init(name).status, 0);
      if (name != "ANN") config.insert(config.end(), {"--add-player", name});
    }
    config.insert(config.end(), {"--add-mail-system", "E,MYBBS,QWK,001"});
    ASSERT_EQ(world.Host(config).status, 0);

    MailGame game(players);
    std::vector<std::pair<std::string, fs::path>> forged;  // addressee, file
    std::vector<std::string> bytes;
    std::vector<std::string> changes;
    std::set<fs::path> seen;
    int forgeries = 0;
    // Mostly the first three columns, so a game ends within a few rounds.
    std::vector<int> height(11, 0);
    const auto next_move = [&]() {
      std::vector<int> columns;
      for (int c = 1; c <= 10 && (c <= 3 || columns.empty()); ++c) {
        if (height[static_cast<std::size_t>(c)] < 8) columns.push_back(c);
      }
      const int column =
          columns[static_cast<std::size_t>(Draw(rng, 0, static_cast<int>(columns.size()) - 1))];
      ++height[static_cast<std::size_t>(column)];
      return Move{column, {}};
    };
    for (int move_number = 1; !game.over(); ++move_number) {
      const Move move = next_move();
      const std::string mover = game.Mover();
      const auto run = move_number == 1 ? world.New(mover, game.FirstMoveKeys(move))
                                        : world.Run(mover, game.MoveKeys(move));
      ASSERT_EQ(run.status, 0) << mover << " move " << move_number << "\n" << run.stderr_text;
      if (move_number == 1) game.Start(GenuineTurn(world.Inbox(players[1]), 1).turn.gameIdent);
      game.Play(move);
      // The turns just delivered; some get a forged copy beside them.
      for (const std::string& name : players) {
        if (name == mover) continue;
        for (const Held& held : TurnsIn(world.Inbox(name))) {
          if (!seen.insert(held.file).second || Draw(rng, 0, 2) != 0) continue;
          TurnMessage turn = held.turn;
          const std::string change = Mutate(rng, turn, players);
          const std::string written = FormatTurnMessage(turn);
          const fs::path file = Inject(world.Inbox(name), "0.forged-" + std::to_string(++forgeries),
                                       written, held.file, Draw(rng, 0, 1) == 0);
          seen.insert(file);
          forged.emplace_back(name, file);
          bytes.push_back(written);
          changes.push_back(change + " of move " + std::to_string(held.turn.move) + " to " + name);
        }
      }
      // Those who only see the move (or the result) are shown it.
      for (const std::string& name : players) {
        if (name == mover || (!game.over() && name == game.Mover())) continue;
        const auto shown = world.Run(name, MailGame::ShowKeys());
        ASSERT_EQ(shown.status, 0) << name << " shown move " << move_number << "\n"
                                   << shown.stderr_text;
        EXPECT_NE(shown.stdout_text.find(" from " + mover + ": the "), std::string::npos)
            << shown.stdout_text;
      }
    }
    // Every player kept the game to its result; nothing waits; each forgery is refused.
    for (const std::string& name : players) {
      const std::string status = world.Host({"status", world.Dir(name).string()}).stdout_text;
      EXPECT_NE(status.find(" kept: game over at move "), std::string::npos) << status;
      EXPECT_NE(status.find("no turn waits in the inbox\n"), std::string::npos) << status;
      EXPECT_EQ(status.find("early: "), std::string::npos) << status;
      std::size_t refused = 0;
      for (std::size_t at = status.find("refused: "); at != std::string::npos;
           at = status.find("refused: ", at + 1)) {
        ++refused;
      }
      std::size_t mine = 0;
      for (std::size_t i = 0; i < forged.size(); ++i) {
        if (forged[i].first != name) continue;
        ++mine;
        const std::string file = forged[i].second.filename().string();
        EXPECT_NE(status.find("refused: " + file + ": "), std::string::npos)
            << file << ": " << changes[i] << "\n"
            << status;
        EXPECT_EQ(ReadWholeFile(forged[i].second), bytes[i]);
      }
      EXPECT_EQ(refused, mine) << status;
    }
  }
}

}  // namespace
}  // namespace drex_host
