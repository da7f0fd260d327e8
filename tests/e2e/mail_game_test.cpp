// A whole mail game through the real binary: two installations, each a drive of its own, and
// the test as the host between them. Each run's outgoing text becomes the next run's incoming
// record on the other drive, as the host would carry it, until the game is won; every record is
// compared byte by byte with one written from the format.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using mail_records::Body;
using mail_records::GameText;
using mail_records::Padded;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

using mail_records::kBlank;
const std::map<std::string, std::string> kClock = {{"DROPLINE_CLOCK", "2026-12-21 14:03:07"}};

using mail_records::kIncomingFields;
using mail_records::kOutgoingFields;

// One installation: its drive and the local user's name.
struct Installation {
  explicit Installation(std::string name) : user(std::move(name)) {}

  std::string user;
  test_support::PlayDirectory drive;

  fs::path Drex(const std::string& name) const { return drive / ("DREX/" + name); }
  void Receive(const std::string& record) const {
    test_support::WriteWholeFile(Drex("DREX-IN.DAT"), record);
  }
  std::string Outgoing() const { return test_support::ReadWholeFile(Drex("DREX-OUT.DAT")); }
  test_support::GameRun Run(const std::string& keys) const {
    return test_support::RunGame(drive.path(), keys, kClock, {"./"}, {.timeout_seconds = 30});
  }
};

// One turn: who moves, into which column, and the message to the other player ("" for none).
struct Turn {
  int mover;  // 0 or 1
  int column;
  std::string message;
};

// The keys of a turn: Enter at the message panel, any key at the move prompt, the column, any
// key at the outcome, then the private message to the other player or "N".
std::string KeysFor(const Turn& turn) {
  std::string keys = "key Enter\nkey Enter\n";
  for (int c = 1; c < turn.column; ++c) keys += "key Right\n";
  keys += "key Enter\nkey Enter\n";
  if (turn.message.empty()) return keys + "key n\n";
  return keys + "key y\ntype " + turn.message + "\nkey Enter\nkey Enter\nkey Enter\nkey y\n";
}

TEST(MailGame, TwoInstallationsPlayAGameToAWin) {
  std::array<Installation, 2> site{{Installation{"ANN"}, Installation{"BOB"}}};
  for (const Installation& s : site) {
    test_support::WriteWholeFile(
        s.Drex("DREX-CFG.DAT"),
        mail_records::LocalUserRecord(s.user) + mail_records::OptionRecord("MUSIC ON"));
  }

  // The game as BOB's host would start it for ANN: date, identifier and move count empty.
  GameText game =
      mail_records::FirstMoveGame("A GAME FOR ANN AND BOB", "BOB", {{"ANN", 'Y'}, {"BOB", 'Y'}});
  std::string incoming = mail_records::IncomingRecord("BOB", mail_records::Text(game));

  // ANN fills column 1 from the bottom; BOB answers in columns 2 and 3. ANN's fourth piece wins.
  const std::vector<Turn> turns = {{0, 1, "Good luck, Bob."},
                                   {1, 2, "Thanks, Ann."},
                                   {0, 1, ""},
                                   {1, 2, ""},
                                   {0, 1, ""},
                                   {1, 3, ""},
                                   {0, 1, "Got you!"}};
  std::array<int, 11> height{};  // pieces in each column
  std::string win_tune;
  for (std::size_t t = 0; t < turns.size(); ++t) {
    SCOPED_TRACE("turn " + std::to_string(t + 1));
    const Turn& turn = turns[t];
    const Installation& mover = site[static_cast<std::size_t>(turn.mover)];
    const Installation& other = site[static_cast<std::size_t>(1 - turn.mover)];
    const bool last = t + 1 == turns.size();

    mover.Receive(incoming);
    const std::string panel_shot = ShotPath("panel");
    const auto run = mover.Run("shot " + panel_shot + "\n" + KeysFor(turn));
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(test_support::RecordsEqual(
        incoming, test_support::ReadWholeFile(mover.Drex("DREX-IN.DAT")), kIncomingFields));
    // What the other player wrote last time arrives in the panel.
    const platform::Page panel = ReadShot(panel_shot);
    if (t > 0 && !turns[t - 1].message.empty()) {
      EXPECT_EQ(TextAt(panel, 13, 8, 47), Padded(turns[t - 1].message, 40));
    }

    const std::string record = mover.Outgoing();
    ASSERT_EQ(record.size(), 1526u);
    if (t == 0) {
      // A new game's date is today's, its identifier the time and a number below 200000.
      const std::string head = game.origin_text + ":" + game.origin_name + ":21-12-26:";
      ASSERT_EQ(record.substr(0, head.size()), head);
      game.date = "21-12-26";
      game.identifier = mail_records::IdentifierAfter(record, head);
      ASSERT_TRUE(mail_records::IsGameIdent(game.identifier, R"(14\.03\.[01][0-9])"));
      game.moves = "0";
    }

    // The game after this move, as the next player is to receive it.
    const int row = 8 - height[static_cast<std::size_t>(turn.column)]++;
    game.board[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(turn.column - 1)] =
        static_cast<char>('1' + turn.mover);
    game.last_move = std::to_string(turn.column);
    game.mode = last ? "R" : "P";
    if (!last) game.moves = std::to_string(std::stoi(game.moves) + 1);
    game.messages = {{mover.user, "ALL", kBlank},
                     {mover.user, other.user, turn.message.empty() ? kBlank : Body(turn.message)}};
    const std::string text = mail_records::Text(game);
    EXPECT_TRUE(test_support::RecordsEqual(
        mail_records::OutgoingRecord(text, other.user, last ? "R" : "P"), record, kOutgoingFields));
    // The tune of a win sounds on the winning move only.
    if (last) {
      win_tune = run.sound_log;
    } else {
      EXPECT_EQ(run.sound_log, "");
    }
    incoming = mail_records::IncomingRecord(mover.user, record.substr(0, 1500));
  }
  EXPECT_EQ(game.moves, "6");

  // BOB receives the result: the panel, then who won, with the win's tune; nothing is written.
  const Installation& bob = site[1];
  bob.Receive(incoming);
  const std::string before = bob.Outgoing();
  const std::string shot = ShotPath("result");
  const auto run = bob.Run("key Enter\nshot " + shot + "\nkey Enter\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const platform::Page result = ReadShot(shot);
  EXPECT_EQ(TextAt(result, 22, 3, 51), Padded("Game over.  ANN won.  Press any key", 49));
  EXPECT_EQ(bob.Outgoing(), before);
  EXPECT_NE(win_tune, "");
  EXPECT_EQ(run.sound_log, win_tune);
}

class MailTurnFile : public testing::Test {
 protected:
  MailTurnFile() {
    test_support::WriteWholeFile(ann_.Drex("DREX-CFG.DAT"), mail_records::LocalUserRecord("ANN"));
    GameText game;
    game.mode = "P";
    game.moves = "3";
    game.players = {{"ANN", 'Y'}, {"BOB", 'Y'}};
    game.messages = {{"BOB", "ALL", kBlank}, {"BOB", "ANN", kBlank}};
    ann_.Receive(mail_records::IncomingRecord("BOB", mail_records::Text(game)));
  }
  Installation ann_{"ANN"};
};

// Esc at the outcome ends the run inside the question: an earlier outgoing file stays as it was.
TEST_F(MailTurnFile, EscAtNobodyHasWonYetWritesNothing) {
  const std::string earlier = std::string(1526, 'e') + std::string(150, 'f');
  test_support::WriteWholeFile(ann_.Drex("DREX-OUT.DAT"), earlier);
  const std::string shot = ShotPath("outcome");
  const auto run = ann_.Run("key Enter\nkey Enter\nkey Enter\nshot " + shot + "\nkey Esc\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(TextAt(ReadShot(shot), 22, 3, 51), Padded("Nobody has won yet, press any key.", 49));
  EXPECT_EQ(ann_.Outgoing(), earlier);
}

// A turn taken with clicks sends what the keys send: a click answers the move prompt and the
// outcome, drops the piece in the column clicked, and changes nothing at the composer's
// questions or in its lines. The help on F1, at the message panel and in a message line, leaves
// the turn as it was too.
TEST_F(MailTurnFile, ATurnTakenWithClicksAndHelpSendsWhatTheKeysSend) {
  const std::string message = "type HELLO BOB\nkey Enter\nkey Enter\nkey Enter\n";
  const std::string message_with_help =
      "type HELLO\nkey F1\nkey Esc\ntype  BOB\nkey Enter\nkey Enter\nkey Enter\n";
  const auto keyed = ann_.Run(
      "key Enter\nkey Enter\nkey Right\nkey Right\nkey Right\nkey Enter\nkey Enter\n"
      "key y\n" +
      message + "key y\n");
  ASSERT_EQ(keyed.status, 0) << keyed.stderr_text;
  const std::string keyed_record = ann_.Outgoing();
  ASSERT_EQ(keyed_record.size(), 1526u);
  EXPECT_NE(keyed_record.find("HELLO BOB"), std::string::npos);
  fs::remove(ann_.Drex("DREX-OUT.DAT"));

  const auto clicked = ann_.Run(
      "key F1\nkey Enter\nkey F1\nkey Enter\nclick 600 20\nclick 140 60\nclick 0 349\n"
      "click 140 60\nkey y\nclick 200 300\n" +
      message_with_help + "click 140 320\nkey y\n");
  ASSERT_EQ(clicked.status, 0) << clicked.stderr_text;
  EXPECT_TRUE(test_support::RecordsEqual(keyed_record, ann_.Outgoing(), kOutgoingFields));
  EXPECT_EQ(clicked.sound_log, keyed.sound_log);
}

// A record that cannot be written is a fatal error naming the file, never a turn sent.
TEST_F(MailTurnFile, AFullDiskIsAFatalErrorNamingTheFile) {
  fs::create_symlink("/dev/full", ann_.Drex("DREX-OUT.DAT"));
  const auto run = ann_.Run("key Enter\nkey Enter\nkey Enter\nkey Enter\nkey n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "dropline: Disk full: \\DREX\\DREX-OUT.DAT\n");
}

}  // namespace
