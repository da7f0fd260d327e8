// A new mail game through the real binary: the host's "NEW GAME" record on ANN's drive, the
// set-up and the first move in one run, the record written back for the host and the first
// text, which BOB's drive then takes as a game in progress. And a registry write that finds the
// disk full.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using mail_records::GameText;
using mail_records::Padded;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

using mail_records::kIncomingFields;
using mail_records::kOutgoingFields;

using mail_records::kBlank;
const std::map<std::string, std::string> kClock = {{"DROPLINE_CLOCK", "2026-12-21 14:03:07"}};

// ANN's installation: the local user, BOB in the registry, one mail system.
const std::string kAnnConfig =
    mail_records::Joined({mail_records::LocalUserRecord("ANN"), mail_records::PlayerRecord("BOB"),
                          mail_records::MailSystemRecord('E', "MYBBS", "BLUEWAVE", "MYB", "PKZIP",
                                                         "PKUNZIP", "MY BOARD")});

struct Drive {
  test_support::PlayDirectory play;

  fs::path Drex(const std::string& name) const { return play / ("DREX/" + name); }
  std::string Read(const std::string& name) const {
    return test_support::ReadWholeFile(Drex(name));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    test_support::WriteWholeFile(Drex(name), bytes);
  }
  test_support::GameRun Run(const std::string& keys, test_support::RunLimits limits = {}) const {
    limits.timeout_seconds = 30;
    return test_support::RunGame(play.path(), keys, kClock, {"./"}, limits);
  }
};

TEST(NewGame, ANewGameGoesOutWithItsFirstMoveAndBobTakesItUp) {
  const Drive ann;
  ann.Write("DREX-CFG.DAT", kAnnConfig);
  const std::string incoming = mail_records::IncomingRecord("BOB", "LET US PLAY", "NEW GAME");
  ann.Write("DREX-IN.DAT", incoming);

  // Enter for two players, BOB, the mail system; any key at the move prompt, column 4, any key
  // at the outcome; a message to BOB.
  const auto run = ann.Run(
      "key Enter\nkey Enter\nkey Enter\n"
      "key Enter\nkey Right\nkey Right\nkey Right\nkey Enter\nkey Enter\n"
      "key y\ntype Your move, Bob.\nkey Enter\nkey Enter\nkey Enter\nkey y\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  std::string answered = incoming;
  answered.replace(0, 12, "MYBBS.NEW   ");
  answered.replace(1673, 3, "MYB");
  EXPECT_TRUE(test_support::RecordsEqual(answered, ann.Read("DREX-IN.DAT"), kIncomingFields));

  // Today's date; the identifier is the time the game was made and a number below 200000.
  const std::string record = ann.Read("DREX-OUT.DAT");
  ASSERT_EQ(record.size(), 1526u);
  const std::string head = "LET US PLAY:BOB:21-12-26:";
  ASSERT_EQ(record.substr(0, head.size()), head);
  const std::string ident = mail_records::IdentifierAfter(record, head);
  ASSERT_TRUE(mail_records::IsGameIdent(ident, R"(14\.03\.[0-5][0-9])"));

  const std::string expected = mail_records::AnnBobFirstMoveText(head + ident + ":");
  EXPECT_TRUE(test_support::GameTextsEqual(expected, record.substr(0, expected.size())));
  EXPECT_TRUE(test_support::RecordsEqual(mail_records::OutgoingRecord(expected, "BOB", "P"), record,
                                         kOutgoingFields));

  // The host carries the text to BOB: his panel shows ANN's message, and his move into column 5
  // goes back to ANN with the new game's fields 1 to 4 unchanged.
  const Drive bob;
  bob.Write("DREX-CFG.DAT", mail_records::LocalUserRecord("BOB"));
  bob.Write("DREX-IN.DAT", mail_records::IncomingRecord("ANN", record.substr(0, 1500)));
  const std::string panel = ShotPath("panel");
  const auto reply = bob.Run("shot " + panel +
                             "\nkey Enter\nkey Enter\nkey Right\nkey Right\nkey Right\nkey Right\n"
                             "key Enter\nkey Enter\nkey n\n");
  ASSERT_EQ(reply.status, 0) << reply.stderr_text;
  EXPECT_EQ(TextAt(ReadShot(panel), 13, 8, 47), Padded("Your move, Bob.", 40));

  GameText game = mail_records::FirstMoveGame("LET US PLAY", "BOB", {{"ANN", 'Y'}, {"BOB", 'Y'}});
  game.date = "21-12-26";
  game.identifier = ident;
  game.moves = "2";
  game.messages = {{"BOB", "ALL", kBlank}, {"BOB", "ANN", kBlank}};
  game.board[7] = "0001200000";
  game.last_move = "5";
  EXPECT_TRUE(
      test_support::RecordsEqual(mail_records::OutgoingRecord(mail_records::Text(game), "ANN", "P"),
                                 bob.Read("DREX-OUT.DAT"), kOutgoingFields));
}

// A player added in the registry whose record does not fit on the disk: a fatal error naming the
// file, the configuration as it was (a half-written record taken back), the host's record
// untouched and no outgoing file. Nothing else the run writes before then is as long.
// Leaving the registry or the mail-system chooser without a choice ends the run at once: the
// screen it leaves is the board the set-up started on, not a cleared one.
TEST(NewGame, AnEmptyChoiceEndsWithTheBoardStillShown) {
  for (const std::string keys : {"key Enter\nkey Esc\n", "key Enter\nkey Enter\nkey Esc\n"}) {
    SCOPED_TRACE(keys);
    const Drive ann;
    ann.Write("DREX-CFG.DAT", kAnnConfig);
    ann.Write("DREX-IN.DAT", mail_records::IncomingRecord("BOB", "LET US PLAY", "NEW GAME"));
    const test_support::TempDir shots;
    const fs::path last = shots.path() / "last.png";
    std::map<std::string, std::string> env = kClock;
    env["DROPLINE_SCREENSHOT"] = last.string();
    const auto run =
        test_support::RunGame(ann.play.path(), keys, env, {"./"}, {.timeout_seconds = 30});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(test_support::PageMatchesGolden("board-after-start-up", ReadShot(last.string())));
  }
}

TEST(NewGame, ARegistryWriteOnAFullDiskIsAFatalErrorNamingTheFile) {
  for (const std::size_t room : {std::size_t{0}, std::size_t{40}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " more bytes");
    const Drive ann;
    ann.Write("DREX-CFG.DAT", kAnnConfig);
    const std::string incoming = mail_records::IncomingRecord("BOB", "LET US PLAY", "NEW GAME");
    ann.Write("DREX-IN.DAT", incoming);

    const auto run = ann.Run("key Enter\nkey A\ntype ZED\nkey Enter\n",
                             {.file_size_bytes = kAnnConfig.size() + room});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderr_text, "dropline: Disk full: \\DREX\\DREX-CFG.DAT\n");
    EXPECT_TRUE(test_support::RecordsEqual(kAnnConfig, ann.Read("DREX-CFG.DAT"), {}));
    EXPECT_TRUE(test_support::RecordsEqual(incoming, ann.Read("DREX-IN.DAT"), kIncomingFields));
    EXPECT_FALSE(fs::exists(ann.Drex("DREX-OUT.DAT")));
  }
}

}  // namespace
