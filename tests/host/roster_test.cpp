// Addresses travel with the game: every turn carries its players' addresses, and an
// installation learns the ones it lacks from the turns it takes, so only the player who starts
// a game types the others'. An address it has already is never replaced. Three installations
// that send through a stand-in sendmail, which delivers by the To header.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_model.h"
#include "host/mail_message.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

class RosterTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ANN", "BOB", "CAT"}) {
      const auto made =
          world_.Host({"init", world_.Dir(name).string(), "--user", name, "--sendmail"});
      ASSERT_EQ(made.status, 0) << made.stderr_text;
    }
    ASSERT_EQ(
        world_
            .Host({"config", world_.Dir("ANN").string(), "--add-player", "BOB=bob@localhost",
                   "--add-player", "CAT=cat@localhost", "--add-mail-system", "E,MYBBS,QWK,001"})
            .status,
        0);
    fs::create_directories(bin_);
    std::string script =
        "#!/bin/sh\n"
        "m=$(mktemp)\ncat > \"$m\"\n"
        "to=$(grep -m1 '^To: ' \"$m\" | tr -d '\\r' | cut -c5-)\n"
        "case \"$to\" in\n";
    for (const char* name : {"ANN", "BOB", "CAT"}) {
      const std::string box = world_.Inbox(name).string();
      script += "  " + AsciiLower(name) + "@localhost) box='" + box + "' ;;\n";
    }
    // With the file "late" beside it, it delivers a moment after it returns, as an MTA does.
    // An unknown addressee: refused at once or, with the file "bounce" beside it, accepted and
    // reported back to the envelope sender (-f) as a delivery status notification does.
    script += "  *) if [ ! -e '" + (bin_ / "bounce").string() +
              "' ]; then echo \"sendmail: no such user $to\" >&2; exit 67; fi\n"
              "     while [ \"$1\" != -f ]; do shift; done; from=$2\n"
              "     id=$(grep -m1 '^Message-ID: ' \"$m\" | tr -d '\\r' | cut -c13-)\n"
              "     case \"$from\" in\n";
    for (const char* name : {"ANN", "BOB", "CAT"}) {
      script += "       " + AsciiLower(name) + "@localhost) box='" + world_.Inbox(name).string() +
                "' ;;\n";
    }
    script +=
        "     esac\n"
        "     printf '%s\\r\\n' 'From: MAILER-DAEMON@localhost (Mail Delivery System)' "
        "\"To: $from\" 'Subject: Undelivered Mail Returned to Sender' 'MIME-Version: 1.0' "
        "'Content-Type: multipart/report; report-type=delivery-status; boundary=\"b1\"' '' "
        "'--b1' 'Content-Type: text/plain' '' 'Your message could not be delivered.' '' "
        "'--b1' 'Content-Type: message/delivery-status' '' 'Reporting-MTA: dns; localhost' '' "
        "\"Final-Recipient: rfc822; $to\" 'Action: failed' 'Status: 5.1.1' "
        "'Diagnostic-Code: X-Postfix; unknown user' '' '--b1' "
        "'Content-Type: text/rfc822-headers' '' \"Message-ID: $id\" '' '--b1--' > \"$m\"\n"
        "     to=$from ;;\n"
        "esac\n"
        "n=$(basename \"$m\")\n"
        "deliver() { mv \"$m\" \"$box/tmp/$n\" && mv \"$box/tmp/$n\" \"$box/new/$n\"; }\n"
        "if [ -e '" +
        (bin_ / "late").string() +
        "' ]; then (sleep 0.3; deliver) </dev/null >/dev/null 2>&1 &\n"
        "else deliver; fi\n";
    WriteWholeFile(bin_ / "sendmail", script);
    fs::permissions(bin_ / "sendmail", fs::perms::owner_all);
  }

  static std::string AsciiLower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  }

  test_support::CommandRun Host(const std::vector<std::string>& args) {
    return world_.Host(args, {}, bin_.string());
  }
  test_support::CommandRun Run(const std::string& who, const std::string& keys) {
    return Host({"run", world_.Dir(who).string(), "--keys", world_.KeyFile(keys).string(),
                 "--clock", test_support::kHostClock});
  }
  // The player lines of an installation's settings.
  std::string PlayerLines(const std::string& who) const {
    const std::string settings = ReadWholeFile(world_.Dir(who) / "drex-host.conf");
    std::string lines;
    for (std::size_t at = settings.find("player "); at != std::string::npos;
         at = settings.find("player ", at + 1)) {
      lines += settings.substr(at, settings.find('\n', at) + 1 - at);
    }
    return lines;
  }

  HostWorld world_;
  const fs::path bin_ = world_.root() / "bin";
  MailGame game_{{"ANN", "BOB", "CAT"}};
};

TEST_F(RosterTest, OnlyTheStarterTypesTheAddresses) {
  // CAT once knew BOB under another address: that one stays.
  ASSERT_EQ(
      Host({"config", world_.Dir("CAT").string(), "--address", "BOB=bob@elsewhere.example"}).status,
      0);
  const Move first{3, {}};
  const auto started = Host({"new", world_.Dir("ANN").string(), "--keys",
                             world_.KeyFile(game_.FirstMoveKeys(first)).string(), "--clock",
                             test_support::kHostClock});
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::vector<fs::path> arrived = HostWorld::MessagesIn(world_.Inbox("BOB"), "new");
  ASSERT_EQ(arrived.size(), 1u);
  const ParsedTurn turn = ParseTurnMessage(ReadWholeFile(arrived[0]));
  ASSERT_TRUE(turn.turn) << turn.error;
  const std::string ident = turn.turn->gameIdent;
  EXPECT_EQ(turn.turn->roster,
            (std::vector<RosterEntry>{
                {"ANN", "ann@localhost"}, {"BOB", "bob@localhost"}, {"CAT", "cat@localhost"}}));
  game_.Start(ident);
  game_.Play(first);

  // BOB's status says what the turn will teach; his run learns both and moves.
  const auto status = Host({"status", world_.Dir("BOB").string()});
  EXPECT_NE(status.stdout_text.find("  its roster gives the address of ANN, which this "
                                    "installation will learn: ann@localhost\n"),
            std::string::npos)
      << status.stdout_text;
  const Move second{4, {}};
  const auto bob = Run("BOB", game_.MoveKeys(second));
  ASSERT_EQ(bob.status, 0) << bob.stderr_text;
  EXPECT_EQ(bob.stdout_text,
            "learned the address of ANN from game " + ident + " move 1: ann@localhost\n" +
                "learned the address of CAT from game " + ident + " move 1: cat@localhost\n" +
                "game " + ident + " move 2: P to CAT M to ANN\n");
  EXPECT_EQ(PlayerLines("BOB"), "player ANN = ann@localhost\nplayer CAT = cat@localhost\n");
  game_.Play(second);

  // CAT first sees ANN's move: it teaches him ANN, and BOB's address is not taken over his own.
  const auto shown = Run("CAT", MailGame::ShowKeys());
  ASSERT_EQ(shown.status, 0) << shown.stderr_text;
  EXPECT_EQ(shown.stdout_text, "learned the address of ANN from game " + ident +
                                   " move 1: ann@localhost\n" + "game " + ident +
                                   " move 1 gives BOB's address as bob@localhost; kept "
                                   "bob@elsewhere.example\n" +
                                   "game " + ident + " move 1 from ANN: the move was shown\n");
  EXPECT_EQ(PlayerLines("CAT"), "player ANN = ann@localhost\nplayer BOB = bob@elsewhere.example\n");

  // Then BOB's move, from the address CAT does not keep for him: a turn is taken only from the
  // address kept for its player, so it is refused, and nothing goes out.
  const std::size_t ann_holds = HostWorld::MessagesIn(world_.Inbox("ANN"), "new").size();
  const auto cat = Run("CAT", game_.MoveKeys(Move{5, {}}));
  EXPECT_EQ(cat.status, 4) << cat.stderr_text;
  EXPECT_EQ(cat.stdout_text, "");
  const auto refused = Host({"status", world_.Dir("CAT").string()});
  EXPECT_NE(refused.stdout_text.find(": sent from bob@localhost, but the roster gives BOB's "
                                     "address as bob@elsewhere.example\n"),
            std::string::npos)
      << refused.stdout_text;
  EXPECT_EQ(HostWorld::MessagesIn(world_.Inbox("ANN"), "new").size(), ann_holds);
}

// A whole game through a mail system that delivers a moment later: play waits for each turn,
// and the players learn each other's addresses on the way.
TEST_F(RosterTest, PlayWaitsForTurnsInTheMail) {
  WriteWholeFile(bin_ / "late", "");
  std::map<std::string, std::string> keys;
  const auto add_run = [&](const std::string& name, const std::string& run_keys) {
    keys[name] += (keys[name].empty() ? "" : "next-run\n") + run_keys;
  };
  // ANN wins in column 1 at her fourth piece.
  const int columns[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
  for (std::size_t m = 0; m < std::size(columns); ++m) {
    const Move move{columns[m], {}};
    add_run(game_.Mover(), m == 0 ? game_.FirstMoveKeys(move) : game_.MoveKeys(move));
    game_.Play(move);
    for (const std::string& name : game_.players()) {
      if (name == game_.LastMover() || (!game_.over() && name == game_.Mover())) continue;
      add_run(name, MailGame::ShowKeys());
    }
  }
  ASSERT_TRUE(game_.won());
  std::vector<std::string> args = {"play"};
  for (const char* name : {"ANN", "BOB", "CAT"}) args.push_back(world_.Dir(name).string());
  for (const char* name : {"ANN", "BOB", "CAT"}) {
    args.insert(args.end(), {"--keys", world_.KeyFile(keys[name]).string()});
  }
  args.insert(args.end(), {"--clock", test_support::kHostClock, "--wait", "20"});
  const auto play = Host(args);
  ASSERT_EQ(play.status, 0) << play.stdout_text << play.stderr_text;
  EXPECT_NE(play.stdout_text.find("waiting up to 20 s for a turn of the game"), std::string::npos)
      << play.stdout_text;
  EXPECT_NE(play.stdout_text.find("was shown to every player\n"), std::string::npos)
      << play.stdout_text;
  EXPECT_EQ(PlayerLines("BOB"), "player ANN = ann@localhost\nplayer CAT = cat@localhost\n");
  EXPECT_EQ(PlayerLines("CAT"), "player ANN = ann@localhost\nplayer BOB = bob@localhost\n");
  for (const char* name : {"ANN", "BOB", "CAT"}) {
    const auto status = Host({"status", world_.Dir(name).string()});
    EXPECT_NE(status.stdout_text.find(": ANN won"), std::string::npos) << status.stdout_text;
  }
}

// A turn to a mistyped address comes back as a bounce: status names it, and once the address is
// right, resend sends the same turn again, which the player then takes.
TEST_F(RosterTest, ABouncedTurnIsNamedAndSentAgain) {
  WriteWholeFile(bin_ / "bounce", "");
  ASSERT_EQ(Host({"config", world_.Dir("ANN").string(), "--address", "CAT=kat@localhost"}).status,
            0);
  const Move first{3, {}};
  const auto started = Host({"new", world_.Dir("ANN").string(), "--keys",
                             world_.KeyFile(game_.FirstMoveKeys(first)).string(), "--clock",
                             test_support::kHostClock});
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  ASSERT_EQ(HostWorld::MessagesIn(world_.Inbox("ANN"), "new").size(), 1u);
  const std::string ident =
      ParseTurnMessage(ReadWholeFile(HostWorld::MessagesIn(world_.Inbox("BOB"), "new").at(0)))
          .turn.value_or(TurnMessage{})
          .gameIdent;
  const std::string bounce = ReadWholeFile(HostWorld::MessagesIn(world_.Inbox("ANN"), "new")[0]);

  const auto status = Host({"status", world_.Dir("ANN").string()});
  EXPECT_NE(
      status.stdout_text.find("turn 1 to CAT bounced: unknown user\n  game " + ident +
                              ": once the address is right, drex-host resend " +
                              world_.Dir("ANN").string() + " " + ident + " 1 sends it again\n"),
      std::string::npos)
      << status.stdout_text;

  ASSERT_EQ(Host({"config", world_.Dir("ANN").string(), "--address", "CAT=cat@localhost"}).status,
            0);
  const auto resent = Host({"resend", world_.Dir("ANN").string(), ident});
  ASSERT_EQ(resent.status, 0) << resent.stderr_text;
  EXPECT_EQ(resent.stdout_text, "game " + ident + " move 1 M to CAT sent again\n");
  EXPECT_NE(Host({"status", world_.Dir("ANN").string()})
                .stdout_text.find("turn 1 to CAT bounced and was sent again: unknown user\n"),
            std::string::npos);
  // The bounce is the player's mail: it stays as it came.
  EXPECT_EQ(ReadWholeFile(HostWorld::MessagesIn(world_.Inbox("ANN"), "new").at(0)), bounce);

  game_.Start(ident);
  game_.Play(first);
  const auto shown = Run("CAT", MailGame::ShowKeys());
  EXPECT_EQ(shown.status, 0) << shown.stderr_text;
  EXPECT_NE(shown.stdout_text.find("game " + ident + " move 1 from ANN: the move was shown\n"),
            std::string::npos)
      << shown.stdout_text;
  // Nothing bounced is left to send again.
  EXPECT_EQ(Host({"resend", world_.Dir("ANN").string(), ident, "2"}).status, 1);
}

// Each resend sends the turns of the move once: the copies an earlier resend replaced are not
// sent again.
TEST_F(RosterTest, EachResendSendsEveryTurnOfTheMoveOnce) {
  const auto started = Host({"new", world_.Dir("ANN").string(), "--keys",
                             world_.KeyFile(game_.FirstMoveKeys({3, {}})).string(), "--clock",
                             test_support::kHostClock});
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string ident =
      ParseTurnMessage(ReadWholeFile(HostWorld::MessagesIn(world_.Inbox("BOB"), "new").at(0)))
          .turn.value_or(TurnMessage{})
          .gameIdent;
  // The order of the lines follows the turns' Message-IDs.
  const std::multiset<std::string> sent_again = {"game " + ident + " move 1 P to BOB sent again",
                                                 "game " + ident + " move 1 M to CAT sent again"};
  for (int resend = 1; resend <= 2; ++resend) {
    const auto resent = Host({"resend", world_.Dir("ANN").string(), ident});
    ASSERT_EQ(resent.status, 0) << resent.stderr_text;
    std::multiset<std::string> lines;
    std::istringstream out(resent.stdout_text);
    for (std::string line; std::getline(out, line);) lines.insert(line);
    EXPECT_EQ(lines, sent_again) << "resend " << resend;
    EXPECT_EQ(HostWorld::MessagesIn(world_.Inbox("BOB"), "new").size(), 1u + resend);
    EXPECT_EQ(HostWorld::MessagesIn(world_.Inbox("CAT"), "new").size(), 1u + resend);
  }
}

// A turn that reaches its own sender (CAT's address mistyped as ANN's) is never taken there:
// not while it is booked as sent, nor once it was sent again.
TEST_F(RosterTest, ATurnBackInItsSendersInboxIsNeverTaken) {
  ASSERT_EQ(Host({"config", world_.Dir("ANN").string(), "--address", "CAT=ann@localhost"}).status,
            0);
  const auto started = Host({"new", world_.Dir("ANN").string(), "--keys",
                             world_.KeyFile(game_.FirstMoveKeys({3, {}})).string(), "--clock",
                             test_support::kHostClock});
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::vector<fs::path> back = HostWorld::MessagesIn(world_.Inbox("ANN"), "new");
  ASSERT_EQ(back.size(), 1u);
  const std::string copy = ReadWholeFile(back[0]);
  const std::string ident = ParseTurnMessage(copy).turn.value_or(TurnMessage{}).gameIdent;

  const std::string none_waits =
      "drex-host: No turn waits in " + world_.Inbox("ANN").string() + "\n";
  const auto before = Run("ANN", MailGame::ShowKeys());
  EXPECT_EQ(before.status, 4) << before.stderr_text;
  EXPECT_EQ(before.stdout_text + before.stderr_text, none_waits);
  ASSERT_EQ(Host({"config", world_.Dir("ANN").string(), "--address", "CAT=cat@localhost"}).status,
            0);
  ASSERT_EQ(Host({"resend", world_.Dir("ANN").string(), ident, "1"}).status, 0);
  const auto after = Run("ANN", MailGame::ShowKeys());
  EXPECT_EQ(after.status, 4) << after.stderr_text;
  EXPECT_EQ(after.stdout_text + after.stderr_text, none_waits);
  EXPECT_EQ(ReadWholeFile(back[0]), copy);
}

}  // namespace
}  // namespace drex_host
