// Games with the same identifier. The game makes an identifier from the time of day and a number
// drawn from a generator seeded with the time of day, so games started at the same second on
// different days get the same one. The host tells them apart by the date and players their texts
// carry: each keeps its own history, status tells each as it stands, play and resend touch only
// the game they are given.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "game_model.h"
#include "host/books.h"
#include "host/history.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// The same time of day on three days: the same identifier each time.
constexpr const char* kDayOne = "2026-12-21 14:03:07";
constexpr const char* kDayTwo = "2026-12-22 14:03:07";
constexpr const char* kDayThree = "2026-12-23 14:03:07";

// ANN fills column 1, BOB column 2: ANN's fourth piece, the seventh, wins.
const std::vector<int> kColumns = {1, 2, 1, 2, 1, 2, 1};

// The value of a header of a message this host wrote (one header per line).
std::string HeaderValue(const std::string& bytes, const std::string& name) {
  const std::string start = "\r\n" + name + ": ";
  const std::size_t at = bytes.find(start);
  if (at == std::string::npos) return "";
  const std::size_t value = at + start.size();
  return bytes.substr(value, bytes.find("\r\n", value) - value);
}

std::string Body(const std::string& bytes) {
  return bytes.substr(bytes.find("\r\n\r\n") + 4);
}

class SameIdentifier : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ANN", "BOB"}) ASSERT_EQ(world_.Init(name).status, 0);
    const auto config = world_.Host({"config", world_.Dir("ANN").string(), "--add-player", "BOB",
                                     "--add-mail-system", "E,MYBBS,QWK,001"});
    ASSERT_EQ(config.status, 0) << config.stderr_text;
  }

  test_support::CommandRun Host(const std::vector<std::string>& args) { return world_.Host(args); }

  // new or run for the player, headless with these keys at this clock.
  test_support::CommandRun Turn(const char* command, const std::string& name,
                                const std::string& keys, const char* clock) {
    return Host({command, world_.Dir(name).string(), "--keys", world_.KeyFile(keys).string(),
                 "--clock", clock});
  }

  // A whole game of kColumns by drex-host play at this clock: each player's runs in the order
  // its turns arrive.
  test_support::CommandRun PlayWhole(const char* clock) {
    MailGame model({"ANN", "BOB"});
    std::map<std::string, std::string> keys;
    const auto add_run = [&](const std::string& name, const std::string& run_keys) {
      keys[name] += (keys[name].empty() ? "" : "next-run\n") + run_keys;
    };
    for (std::size_t m = 0; m < kColumns.size(); ++m) {
      const Move move{kColumns[m], {}};
      add_run(model.Mover(), m == 0 ? model.FirstMoveKeys(move) : model.MoveKeys(move));
      model.Play(move);
    }
    add_run("BOB", MailGame::ShowKeys());  // the result
    return Host({"play", world_.Dir("ANN").string(), world_.Dir("BOB").string(), "--keys",
                 world_.KeyFile(keys["ANN"]).string(), "--keys",
                 world_.KeyFile(keys["BOB"]).string(), "--clock", clock});
  }

  std::string Head(const std::string& name) const {
    return "installation of " + name + " <" + (name == "ANN" ? "ann" : "bob") +
           "@localhost>, inbox " + world_.Inbox(name).string() + "\n";
  }

  HostWorld world_;
};

TEST_F(SameIdentifier, GamesOnThreeDaysStayApart) {
  // Day one: a whole game to ANN's win.
  const auto first = PlayWhole(kDayOne);
  ASSERT_EQ(first.status, 0) << first.stdout_text << first.stderr_text;
  std::vector<std::string> games;
  for (const auto& dir : fs::directory_iterator(world_.Dir("ANN") / "history")) {
    games.push_back(dir.path().filename().string());
  }
  ASSERT_EQ(games.size(), 1u);
  const std::string ident = games.front();

  // Day two: a game of the same players with the same identifier, three moves into it.
  MailGame second({"ANN", "BOB"});
  const auto started = Turn("new", "ANN", second.FirstMoveKeys({1, {}}), kDayTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::vector<fs::path> arrived = HostWorld::MessagesIn(world_.Inbox("BOB"), "new");
  ASSERT_EQ(arrived.size(), 1u);
  ASSERT_EQ(HeaderValue(ReadWholeFile(arrived[0]), "X-Dropline-Game"), ident);
  second.Start(ident);
  second.Play({1, {}});
  for (const char* name : {"BOB", "ANN"}) {
    const Move move{2, {}};
    const auto run = Turn("run", name, second.MoveKeys(move), kDayTwo);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stdout_text, "game " + ident + " move " +
                                   std::to_string(second.move_count() + 1) + ": P to " +
                                   second.Next() + "\n");
    second.Play(move);
  }
  // BOB's turn of move 3 waits in his inbox.
  const std::vector<fs::path> waiting = HostWorld::MessagesIn(world_.Inbox("BOB"), "new");
  ASSERT_EQ(waiting.size(), 1u);
  const std::string waiting_turn = ReadWholeFile(waiting[0]);

  // Day three: another whole game by play. BOB's turn of the second game waits, older than any
  // of this game's, and play leaves it alone.
  const auto third = PlayWhole(kDayThree);
  ASSERT_EQ(third.status, 0) << third.stdout_text << third.stderr_text;
  ASSERT_EQ(HostWorld::MessagesIn(world_.Inbox("BOB"), "new"), waiting);
  EXPECT_EQ(ReadWholeFile(waiting[0]), waiting_turn);

  // Status names each game by its identifier and a key of its own, in the order of their dates.
  const auto ann = Host({"status", world_.Dir("ANN").string()});
  ASSERT_EQ(ann.status, 0) << ann.stderr_text;
  const std::regex kNamed("game " + std::regex_replace(ident, std::regex(R"(\.)"), R"(\.)") +
                          "-([0-9a-f]{8}) ");
  std::vector<std::string> names;
  for (std::sregex_iterator it(ann.stdout_text.begin(), ann.stdout_text.end(), kNamed), end;
       it != end; ++it) {
    names.push_back(ident + "-" + (*it)[1].str());
  }
  ASSERT_EQ(names.size(), 3u) << ann.stdout_text;
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(names[0], names[2]);
  // The result carries the move count of the move before it.
  const std::string over = "game over at move 6: ANN won\n";
  EXPECT_EQ(ann.stdout_text,
            Head("ANN") +  //
                "game " + names[0] + " started 21-12-26, players ANN, BOB, 7 turns kept: " + over +
                "game " + names[1] +
                " started 22-12-26, players ANN, BOB, 3 turns kept: move 3 made, BOB's move\n" +
                "game " + names[2] + " started 23-12-26, players ANN, BOB, 7 turns kept: " + over +
                "no turn waits in the inbox\n");
  const auto bob = Host({"status", world_.Dir("BOB").string()});
  ASSERT_EQ(bob.status, 0) << bob.stderr_text;
  EXPECT_EQ(bob.stdout_text,
            Head("BOB") +  //
                "game " + names[0] + " started 21-12-26, players ANN, BOB, 7 turns kept: " + over +
                "game " + names[1] +
                " started 22-12-26, players ANN, BOB, 2 turns kept: move 2 made, ANN's move\n" +
                "game " + names[2] + " started 23-12-26, players ANN, BOB, 7 turns kept: " + over +
                "waiting: " + waiting[0].filename().string() + ": game " + names[1] +
                " move 3 from ANN (your move)\n");

  // Each history, game by game: its date, then each turn kept by move, direction and kind (a
  // result carries the move count of the move before it and sorts with it).
  const auto kept = [](const fs::path& dir) {
    std::vector<std::string> lines;
    for (const drex_host::GameHistory& game : drex_host::History(dir / "history").Games()) {
      std::string line = game.game.date + ":";
      for (const drex_host::HistoryEntry& entry : game.entries) {
        line += " " + std::to_string(entry.turn.move) +
                (entry.direction == drex_host::Direction::kSent ? "s" : "r") +
                drex_host::HeaderLetterOf(entry.turn.kind);
      }
      lines.push_back(line);
    }
    return lines;
  };
  const std::string ann_whole = "1sP 2rP 3sP 4rP 5sP 6rP 6sR";
  EXPECT_EQ(kept(world_.Dir("ANN")),
            (std::vector<std::string>{"21-12-26: " + ann_whole, "22-12-26: 1sP 2rP 3sP",
                                      "23-12-26: " + ann_whole}));
  const std::string bob_whole = "1rP 2sP 3rP 4sP 5rP 6rR 6sP";
  EXPECT_EQ(kept(world_.Dir("BOB")),
            (std::vector<std::string>{"21-12-26: " + bob_whole, "22-12-26: 1rP 2sP",
                                      "23-12-26: " + bob_whole}));

  // A bounce of ANN's turn of move 3 names its game, by the books as this host writes them and
  // as an older host wrote them, with the identifier only (the turn in the history tells the
  // rest).
  std::string id = HeaderValue(waiting_turn, "Message-ID");
  id = id.substr(1, id.size() - 2);
  WriteWholeFile(world_.Inbox("ANN") / "new" / "1.bounce",
                 "From: MAILER-DAEMON@localhost (Mail Delivery System)\r\n"
                 "To: ann@localhost\r\n"
                 "Subject: Undelivered Mail Returned to Sender\r\n"
                 "MIME-Version: 1.0\r\n"
                 "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b1\"\r\n"
                 "\r\n--b1\r\nContent-Type: message/delivery-status\r\n\r\n"
                 "Reporting-MTA: dns; localhost\r\n\r\n"
                 "Final-Recipient: rfc822; bob@localhost\r\nAction: failed\r\nStatus: 5.1.1\r\n"
                 "Diagnostic-Code: X-Postfix; unknown user\r\n"
                 "\r\n--b1\r\nContent-Type: text/rfc822-headers\r\n\r\n"
                 "Message-ID: <" +
                     id + ">\r\n\r\n--b1--\r\n");
  const std::string bounced = "turn 3 to BOB bounced: unknown user\n  game " + names[1] +
                              ": once the address is right, drex-host resend " +
                              world_.Dir("ANN").string() + " " + names[1] + " 3 sends it again\n";
  const fs::path book = world_.Dir("ANN") / "books" / drex_host::MessageIdName(id);
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older host's book" : "this host's book");
    if (older) {
      std::string lines = ReadWholeFile(book);
      lines = std::regex_replace(lines, std::regex("game-[a-z]+ [0-9a-f]*\n"), "");
      ASSERT_EQ(lines.find("game-"), std::string::npos);
      WriteWholeFile(book, lines);
    }
    const auto status = Host({"status", world_.Dir("ANN").string()});
    EXPECT_NE(status.stdout_text.find(bounced), std::string::npos) << status.stdout_text;
  }

  // resend with the bare identifier names no one game; with the name status gives, only that
  // game's turn goes again.
  const auto bare = Host({"resend", world_.Dir("ANN").string(), ident, "3"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.stdout_text, "");
  EXPECT_EQ(bare.stderr_text, "drex-host: 3 games of " + world_.Dir("ANN").string() +
                                  " have the identifier " + ident +
                                  "; name one as status does:\n  " + names[0] +
                                  "  started 21-12-26, players ANN, BOB\n  " + names[1] +
                                  "  started 22-12-26, players ANN, BOB\n  " + names[2] +
                                  "  started 23-12-26, players ANN, BOB\n");
  const auto named = Host({"resend", world_.Dir("ANN").string(), names[1], "3"});
  ASSERT_EQ(named.status, 0) << named.stderr_text;
  EXPECT_EQ(named.stdout_text, "game " + names[1] + " move 3 P to BOB sent again\n");
  const std::vector<fs::path> now = HostWorld::MessagesIn(world_.Inbox("BOB"), "new");
  ASSERT_EQ(now.size(), 2u);
  const fs::path resent = now[0] == waiting[0] ? now[1] : now[0];
  const std::string again = ReadWholeFile(resent);
  EXPECT_EQ(HeaderValue(again, "X-Dropline-Move"), "3");
  EXPECT_EQ(Body(again), Body(waiting_turn));
}

}  // namespace
