// Turns sent through sendmail: drex-host hands each message to `sendmail -t -oi` found on the
// PATH. A stand-in sendmail keeps what it was given and delivers the message into the
// addressee's inbox itself, so the game goes on; one that fails leaves the turn in the outbox.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/mail_message.h"
#include "host_test_support.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

const std::string kNewGameKeys = host_test::kNewGameOfTwo;
// BOB's answer in column 2.
const std::string kBobMoveKeys = host_test::MoveInColumn(2);

// The message with its Date and Message-ID (set when the turn was sent) replaced, each checked
// for its form first.
std::string WithoutDateAndId(const std::string& message) {
  static const std::regex date(
      "\r\nDate: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "\\+0000\r\n");
  static const std::regex id("\r\nMessage-ID: <dropline\\.[0-9a-f]{16}\\.[0-9]+@localhost>\r\n");
  std::string out = std::regex_replace(message, date, "\r\nDate: <date>\r\n",
                                       std::regex_constants::format_first_only);
  return std::regex_replace(out, id, "\r\nMessage-ID: <id>\r\n",
                            std::regex_constants::format_first_only);
}

class SendmailTest : public testing::Test {
 protected:
  void SetUp() override {
    // ANN made for sendmail; BOB made for the network folder and then switched.
    const auto ann =
        world_.Host({"init", world_.Dir("ANN").string(), "--user", "ANN", "--sendmail"});
    ASSERT_EQ(ann.status, 0) << ann.stderr_text;
    ASSERT_EQ(world_.Init("BOB").status, 0);
    ASSERT_EQ(world_
                  .Host({"config", world_.Dir("ANN").string(), "--add-player", "BOB=bob@localhost",
                         "--add-mail-system", "E,MYBBS,QWK,001"})
                  .status,
              0);
    ASSERT_EQ(world_
                  .Host({"config", world_.Dir("BOB").string(), "--sendmail", "--address",
                         "ANN=ann@localhost"})
                  .status,
              0);

    fs::create_directories(bin_);
    fs::create_directories(log_);
    WriteWholeFile(bin_ / "sendmail",
                   "#!/bin/sh\n"
                   "log='" +
                       log_.string() +
                       "'\n"
                       "n=$(( $(cat \"$log/count\" 2>/dev/null || echo 0) + 1 ))\n"
                       "echo \"$n\" > \"$log/count\"\n"
                       "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > \"$log/args.$n\"\n"
                       "cat > \"$log/message.$n\"\n"
                       "if [ -e \"$log/fail\" ]; then echo 'sendmail: cannot reach the relay' >&2; "
                       "exit 1; fi\n"
                       "to=$(grep -m1 '^To: ' \"$log/message.$n\" | tr -d '\\r' | cut -c5-)\n"
                       "case \"$to\" in\n"
                       "  ann@localhost) box='" +
                       world_.Inbox("ANN").string() +
                       "' ;;\n"
                       "  bob@localhost) box='" +
                       world_.Inbox("BOB").string() +
                       "' ;;\n"
                       "  *) echo \"sendmail: no such user $to\" >&2; exit 67 ;;\n"
                       "esac\n"
                       "cp \"$log/message.$n\" \"$box/tmp/sendmail.$n\" && "
                       "mv \"$box/tmp/sendmail.$n\" \"$box/new/sendmail.$n\"\n");
    fs::permissions(bin_ / "sendmail", fs::perms::owner_all);
  }

  test_support::CommandRun Host(const std::vector<std::string>& args) {
    return world_.Host(args, {}, bin_.string());
  }
  test_support::CommandRun Play(const std::string& command, const std::string& who,
                                const std::string& keys) {
    return Host({command, world_.Dir(who).string(), "--keys", world_.KeyFile(keys).string(),
                 "--clock", test_support::kHostClock});
  }
  std::string Calls() const { return ReadWholeFile(log_ / "count"); }
  std::string Args(int call) const {
    return ReadWholeFile(log_ / ("args." + std::to_string(call)));
  }
  std::string Message(int call) const {
    return ReadWholeFile(log_ / ("message." + std::to_string(call)));
  }
  // The one file of a folder.
  static std::string OnlyFileIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    EXPECT_EQ(files.size(), 1u) << folder;
    return files.size() == 1 ? ReadWholeFile(files[0]) : "";
  }

  HostWorld world_;
  const fs::path bin_ = world_.root() / "bin";
  const fs::path log_ = world_.root() / "sendmail-log";
};

TEST_F(SendmailTest, HandsEachTurnToSendmailAsTheNetworkWouldDeliverIt) {
  const auto started = Play("new", "ANN", kNewGameKeys);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  EXPECT_EQ(started.stderr_text, "");
  ASSERT_EQ(Calls(), "1\n");
  // The envelope sender is ANN's address, so a bounce comes back to her.
  EXPECT_EQ(Args(1), "-t\n-oi\n-f\nann@localhost\n");

  // What sendmail got is what BOB's inbox holds and ANN's history keeps.
  const std::string sent = Message(1);
  EXPECT_EQ(OnlyFileIn(world_.Inbox("BOB") / "new"), sent);
  EXPECT_EQ(OnlyFileIn(world_.Dir("ANN") / "history"), sent);
  const ParsedTurn parsed = ParseTurnMessage(sent);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  const std::string ident = parsed.turn->gameIdent;
  EXPECT_EQ(started.stdout_text, "game " + ident + " move 1: P to BOB\n");

  // The same first move carried by the network folder, byte for byte but for the time it was
  // sent and its Message-ID.
  HostWorld network;
  ASSERT_EQ(network.Init("ANN").status, 0);
  ASSERT_EQ(network.Init("BOB").status, 0);
  ASSERT_EQ(network
                .Host({"config", network.Dir("ANN").string(), "--add-player", "BOB",
                       "--add-mail-system", "E,MYBBS,QWK,001"})
                .status,
            0);
  ASSERT_EQ(network.New("ANN", kNewGameKeys).status, 0);
  const std::string delivered = OnlyFileIn(network.Inbox("BOB") / "new");
  const std::string head =
      "From: ann@localhost\r\n"
      "To: bob@localhost\r\n"
      "Date: <date>\r\n"
      "Message-ID: <id>\r\n"
      "Subject: Dropline " +
      ident +
      " move 1\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=IBM437\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "X-Dropline-Game: " +
      ident +
      "\r\n"
      "X-Dropline-Move: 1\r\n"
      "X-Dropline-Kind: P\r\n"
      "X-Dropline-Player: ANN\r\n"
      "X-Dropline-Next: BOB\r\n"
      "X-Dropline-Length: " +
      std::to_string(parsed.turn->text.size()) +
      "\r\n"
      "X-Dropline-Roster: ann@localhost ANN\r\n"
      "X-Dropline-Roster: bob@localhost BOB\r\n"
      "\r\n";
  EXPECT_EQ(WithoutDateAndId(sent).substr(0, head.size()), head);
  EXPECT_EQ(WithoutDateAndId(sent), WithoutDateAndId(delivered));

  // BOB answers through sendmail too, to ANN's inbox.
  const auto answered = Play("run", "BOB", kBobMoveKeys);
  ASSERT_EQ(answered.status, 0) << answered.stderr_text;
  EXPECT_EQ(answered.stdout_text, "game " + ident + " move 2: P to ANN\n");
  ASSERT_EQ(Calls(), "2\n");
  EXPECT_EQ(Args(2), "-t\n-oi\n-f\nbob@localhost\n");
  EXPECT_EQ(OnlyFileIn(world_.Inbox("ANN") / "new"), Message(2));
  const ParsedTurn reply = ParseTurnMessage(Message(2));
  ASSERT_TRUE(reply.turn) << reply.error;
  EXPECT_EQ(reply.turn->from + " " + reply.turn->to + " " + std::to_string(reply.turn->move) + " " +
                HeaderLetterOf(reply.turn->kind) + " " + reply.turn->player + " " +
                reply.turn->next,
            "bob@localhost ann@localhost 2 P BOB ANN");
}

TEST_F(SendmailTest, FailingSendmailLeavesTheTurnInTheOutboxForSend) {
  WriteWholeFile(log_ / "fail", "");
  const auto started = Play("new", "ANN", kNewGameKeys);
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.stdout_text, "");
  EXPECT_EQ(started.stderr_text,
            "sendmail: cannot reach the relay\n"
            "drex-host: Not every turn could be delivered; the outbox keeps them and the next "
            "drex-host command on this installation tries again:\n"
            "  " +
                (bin_ / "sendmail").string() + " failed (status 1)\n");
  const std::string kept = OnlyFileIn(world_.Dir("ANN") / "outbox");
  EXPECT_NE(kept.find("X-Dropline-Move: 1\r\n"), std::string::npos) << kept;
  EXPECT_TRUE(fs::is_empty(world_.Inbox("BOB") / "new"));
  const ParsedTurn attempted = ParseTurnMessage(Message(1));
  ASSERT_TRUE(attempted.turn) << attempted.error;
  const std::string ident = attempted.turn->gameIdent;
  const auto status = Host({"status", world_.Dir("ANN").string()});
  EXPECT_NE(status.stdout_text.find("undelivered: game " + ident + " move 1 P to BOB\n"),
            std::string::npos)
      << status.stdout_text;

  // Still failing: send says so and keeps it.
  const auto still = Host({"send", world_.Dir("ANN").string()});
  EXPECT_EQ(still.status, 1);
  EXPECT_EQ(still.stdout_text, "Delivered 0 turns\n");
  EXPECT_EQ(still.stderr_text, "sendmail: cannot reach the relay\ndrex-host: " +
                                   (bin_ / "sendmail").string() + " failed (status 1)\n");

  // Once sendmail works, send delivers the same message (its Message-ID too), once.
  fs::remove(log_ / "fail");
  const auto sent = Host({"send", world_.Dir("ANN").string()});
  EXPECT_EQ(sent.status, 0) << sent.stderr_text;
  EXPECT_EQ(sent.stdout_text, "Delivered 1 turn\n");
  EXPECT_EQ(sent.stderr_text, "");
  ASSERT_EQ(Calls(), "3\n");
  EXPECT_EQ(Args(3), "-t\n-oi\n-f\nann@localhost\n");
  EXPECT_EQ(Message(3), Message(1));
  EXPECT_EQ(OnlyFileIn(world_.Inbox("BOB") / "new"), Message(1));
  EXPECT_TRUE(fs::is_empty(world_.Dir("ANN") / "outbox"));

  const auto again = Host({"send", world_.Dir("ANN").string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.stdout_text, "Delivered 0 turns\n");
  EXPECT_EQ(Calls(), "3\n");
}

// A reply that could not be sent is committed all the same: the turn it answers is taken, and
// the next command delivers the reply before anything else.
TEST_F(SendmailTest, ReplyThatFailedGoesOutWithTheNextCommand) {
  ASSERT_EQ(Play("new", "ANN", kNewGameKeys).status, 0);
  WriteWholeFile(log_ / "fail", "");
  const auto answered = Play("run", "BOB", kBobMoveKeys);
  EXPECT_EQ(answered.status, 1);
  const std::vector<fs::path> taken = HostWorld::MessagesIn(world_.Inbox("BOB"), "cur");
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].filename().string(), "sendmail.1:2,S");
  EXPECT_TRUE(fs::is_empty(world_.Inbox("ANN") / "new"));

  fs::remove(log_ / "fail");
  const auto next = Play("run", "BOB", kBobMoveKeys);
  EXPECT_EQ(next.status, 4);
  EXPECT_EQ(next.stdout_text, "Delivered 1 turn kept in the outbox\n");
  EXPECT_EQ(next.stderr_text, "drex-host: No turn waits in " + world_.Inbox("BOB").string() + "\n");
  ASSERT_EQ(Calls(), "3\n");
  EXPECT_EQ(Message(3), Message(2));
  EXPECT_EQ(OnlyFileIn(world_.Inbox("ANN") / "new"), Message(2));
  EXPECT_TRUE(fs::is_empty(world_.Dir("BOB") / "outbox"));
}

// With no sendmail where the host is told to look, the turn waits and the message says where it
// was looked for.
TEST_F(SendmailTest, MissingSendmailIsNamed) {
  const std::string missing = (world_.root() / "no-such-sendmail").string();
  const auto started =
      world_.Host({"new", world_.Dir("ANN").string(), "--keys",
                   world_.KeyFile(kNewGameKeys).string(), "--clock", test_support::kHostClock},
                  {{"DREX_HOST_SENDMAIL", missing}});
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.stderr_text,
            "drex-host: Not every turn could be delivered; the outbox keeps them and the next "
            "drex-host command on this installation tries again:\n"
            "  No sendmail program at " +
                missing + " (DREX_HOST_SENDMAIL)\n");
  EXPECT_NE(OnlyFileIn(world_.Dir("ANN") / "outbox"), "");
}

}  // namespace
}  // namespace drex_host
