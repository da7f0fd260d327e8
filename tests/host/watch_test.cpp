// drex-host watch on a desktop of its own (Xvfb, a private session bus, dunst): a turn delivered
// into the inbox is announced on the bus, the notification's action (invoked through dunst)
// plays it, and its move goes out; with --run it is played at once, a run that fails is named;
// a name from the mail is escaped for dunst's markup; without a notification service each turn
// is a line, once, also after a restart; an IMAP folder on a real server (Dovecot) is waited for
// with IDLE.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/host_test_support.h"
#include "host/mail_tools.h"
#include "support/desktop_session.h"
#include "support/host_world.h"
#include "support/mail_servers.h"

namespace {

namespace fs = std::filesystem;
using test_support::Background;
using test_support::DesktopSession;
using test_support::HostWorld;
using test_support::MailServers;
using test_support::WaitUntil;

// The body of each message dbus-monitor wrote down whose header line names `member`: the lines
// of its arguments, as dbus-monitor shows them.
std::vector<std::string> Monitored(const std::string& log, const std::string& member) {
  std::vector<std::string> bodies;
  const std::string mark = "member=" + member + "\n";
  for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
    at += mark.size();
    std::size_t end = at;
    while (end < log.size() && log[end] == ' ') end = log.find('\n', end) + 1;
    bodies.push_back(log.substr(at, end - at));
  }
  return bodies;
}

// The game's identifier from the line of drex-host new: "game 14.03.07.NNNNNN move 1: ...".
std::string GameOf(const std::string& new_line) {
  const std::size_t start = new_line.find("game ");
  if (start == std::string::npos) return "";
  return new_line.substr(start + 5, new_line.find(' ', start + 5) - start - 5);
}

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override { host_test::SetUpGameOfTwo(world_); }

  // drex-host watch for BOB in the background with the environment given, headless runs on
  // `keys`; true once it says that it watches.
  bool StartWatch(Background& watch, std::map<std::string, std::string> env,
                  const std::string& keys, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        test_support::HostBinary().string(), "watch",   world_.Dir("BOB").string(), "--keys",
        world_.KeyFile(keys).string(),       "--clock", test_support::kHostClock};
    args.insert(args.end(), extra.begin(), extra.end());
    env["HOME"] = (world_.root() / "home").string();
    if (!watch.Start(args, env, world_.root() / "watch.out", world_.root() / "watch.err")) {
      return false;
    }
    return WaitUntil([&] { return watch.Out().find("Watching ") == 0; }, 30);
  }

  // BOB's answer, as ANN's status lists it once it has arrived.
  bool AnswerReachedAnn(const std::string& game) {
    return world_.Host({"status", world_.Dir("ANN").string()})
               .stdout_text.find(": game " + game + " move 2 from BOB (your move)\n") !=
           std::string::npos;
  }

  std::string WatchingLine(const std::string& more = "") const {
    return "Watching " + world_.Inbox("BOB").string() + " for the turns of BOB" + more + "\n";
  }

  HostWorld world_;
};

TEST_F(WatchTest, NotificationOfATurnWhoseActionPlaysIt) {
  for (const auto& [program, package] : DesktopSession::Programs()) {
    SKIP_UNLESS_INSTALLED(program, package);
  }
  DesktopSession desktop;
  ASSERT_EQ(desktop.Start(), "");
  Background watch;
  ASSERT_TRUE(StartWatch(watch, desktop.Environment(), host_test::MoveInColumn(3)))
      << watch.Errors();

  const auto started = world_.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string game = GameOf(started.stdout_text);
  ASSERT_EQ(game.rfind("14.03.07.", 0), 0u) << started.stdout_text;

  ASSERT_TRUE(WaitUntil([&] { return !Monitored(desktop.Monitored(), "Notify").empty(); }, 30))
      << desktop.Monitored() << watch.Errors();
  EXPECT_EQ(Monitored(desktop.Monitored(), "Notify"),
            std::vector<std::string>{"   string \"Dropline\"\n"
                                     "   uint32 0\n"
                                     "   string \"dropline\"\n"
                                     "   string \"Your move in game " +
                                     game +
                                     " against ANN\"\n"
                                     "   string \"ANN made move 1.\"\n"
                                     "   array [\n"
                                     "      string \"default\"\n"
                                     "      string \"Open\"\n"
                                     "   ]\n"
                                     "   array [\n"
                                     "      dict entry(\n"
                                     "         string \"desktop-entry\"\n"
                                     "         variant             string \"dropline\"\n"
                                     "      )\n"
                                     "   ]\n"
                                     "   int32 0\n"});

  // The first notification dunst shows, its default action: dunst's ActionInvoked signal. The
  // Notify call is on the bus before dunst has shown it, and an action asked of a notification
  // not shown yet does nothing, so it is asked again until the signal comes (once invoked, the
  // notification is no longer shown, so asking again cannot invoke it twice).
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto action = desktop.Dunstctl({"action", "0"});
        EXPECT_EQ(action.status, 0) << action.stderr_text;
        return WaitUntil([&] { return !Monitored(desktop.Monitored(), "ActionInvoked").empty(); },
                         1);
      },
      30))
      << desktop.Monitored();
  ASSERT_TRUE(WaitUntil([&] { return AnswerReachedAnn(game); }, 120))
      << watch.Out() << watch.Errors();
  EXPECT_EQ(watch.Out(), WatchingLine() + "Your move in game " + game +
                             " against ANN: ANN made move 1.\n" + "Running game " + game + "\n" +
                             "game " + game + " move 2: P to ANN\n");
  EXPECT_EQ(watch.Errors(), "");

  // The notification went when its turn had been played, and only one was shown.
  const std::vector<std::string> invoked = Monitored(desktop.Monitored(), "ActionInvoked");
  ASSERT_EQ(invoked.size(), 1u) << desktop.Monitored();
  const std::string id_line = invoked[0].substr(0, invoked[0].find('\n') + 1);
  EXPECT_EQ(invoked[0], id_line + "   string \"default\"\n");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Monitored(desktop.Monitored(), "CloseNotification") ==
               std::vector<std::string>{id_line};
      },
      10))
      << desktop.Monitored();
  EXPECT_EQ(Monitored(desktop.Monitored(), "Notify").size(), 1u);
  EXPECT_EQ(watch.Stop(10), 0);
}

// A player's name comes by mail: dunst reads markup in a body, so the name goes there escaped
// (the summary is plain text to every service).
TEST(WatchMarkupTest, ANameFromTheMailIsEscapedInTheBody) {
  for (const auto& [program, package] : DesktopSession::Programs()) {
    SKIP_UNLESS_INSTALLED(program, package);
  }
  HostWorld world;
  ASSERT_EQ(world
                .Host({"init", world.Dir("ANN").string(), "--user", "<b>ANN</b>&CO", "--email",
                       "ann@example.org", "--network", world.network().string()})
                .status,
            0);
  ASSERT_NO_FATAL_FAILURE(host_test::AddBobToAnn(world));
  DesktopSession desktop;
  ASSERT_EQ(desktop.Start(), "");
  Background watch;
  std::map<std::string, std::string> env = desktop.Environment();
  env["HOME"] = (world.root() / "home").string();
  ASSERT_TRUE(watch.Start({test_support::HostBinary().string(), "watch", world.Dir("BOB").string()},
                          env, world.root() / "watch.out", world.root() / "watch.err"));
  ASSERT_TRUE(WaitUntil([&] { return watch.Out().find("Watching ") == 0; }, 30)) << watch.Errors();
  const auto started = world.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string game = GameOf(started.stdout_text);
  ASSERT_TRUE(WaitUntil([&] { return !Monitored(desktop.Monitored(), "Notify").empty(); }, 30))
      << watch.Errors();
  const std::string call = Monitored(desktop.Monitored(), "Notify").front();
  const std::string texts = "   string \"Your move in game " + game +
                            " against <B>ANN</B>&CO\"\n"
                            "   string \"&lt;B&gt;ANN&lt;/B&gt;&amp;CO made move 1.\"\n";
  EXPECT_NE(call.find("   string \"dropline\"\n" + texts + "   array [\n"), std::string::npos)
      << call;
  EXPECT_EQ(watch.Stop(10), 0);
}

TEST_F(WatchTest, WithRunEachNewTurnIsPlayedAtOnce) {
  Background watch;
  // No bus at all: --run needs none.
  ASSERT_TRUE(StartWatch(watch, {{"PATH", "/usr/bin:/bin"}},
                         host_test::MoveInColumn(3) + "next-run\n" + host_test::MoveInColumn(3),
                         {"--run"}))
      << watch.Errors();
  const auto started = world_.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string game = GameOf(started.stdout_text);
  ASSERT_TRUE(WaitUntil([&] { return AnswerReachedAnn(game); }, 120))
      << watch.Out() << watch.Errors();
  // ANN answers in column 2; BOB's watch plays move 4 on the script's second part.
  ASSERT_EQ(world_.Run("ANN", host_test::MoveInColumn(2)).status, 0);
  const std::string moves = "Your move in game " + game +
                            " against ANN: ANN made move 1.\nRunning game " + game + "\ngame " +
                            game + " move 2: P to ANN\n" + "Your move in game " + game +
                            " against ANN: ANN made move 3.\nRunning game " + game + "\ngame " +
                            game + " move 4: P to ANN\n";
  ASSERT_TRUE(
      WaitUntil([&] { return watch.Out() == WatchingLine(" (each run at once)") + moves; }, 120))
      << watch.Out() << watch.Errors();
  EXPECT_EQ(watch.Errors(), "");
  EXPECT_EQ(watch.Stop(10), 0);
}

// The first run's keys run out before a move: the game writes nothing, the run ends with status
// 3 and its turn waits, not run again; the next game's turn is played.
TEST_F(WatchTest, WithRunARunThatFailsIsNamedAndWatchingGoesOn) {
  Background watch;
  ASSERT_TRUE(StartWatch(watch, {{"PATH", "/usr/bin:/bin"}},
                         "key Enter\nnext-run\n" + host_test::MoveInColumn(3), {"--run"}))
      << watch.Errors();
  const auto first = world_.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(first.status, 0) << first.stderr_text;
  const std::string failed = GameOf(first.stdout_text);
  const std::string named = "drex-host: the run of game " + failed +
                            " left the turn waiting (exit status 3); watching goes on\n";
  ASSERT_TRUE(WaitUntil([&] { return watch.Errors().find(named) != std::string::npos; }, 120))
      << watch.Errors();

  const auto second =
      world_.New("ANN", host_test::kNewGameOfTwo, {"--clock", "2026-12-21 14:05:00"});
  ASSERT_EQ(second.status, 0) << second.stderr_text;
  const std::string game = GameOf(second.stdout_text);
  ASSERT_NE(game, failed);
  ASSERT_TRUE(WaitUntil([&] { return AnswerReachedAnn(game); }, 120))
      << watch.Out() << watch.Errors();
  EXPECT_EQ(watch.Out(), WatchingLine(" (each run at once)") + "Your move in game " + failed +
                             " against ANN: ANN made move 1.\nRunning game " + failed +
                             "\nYour move in game " + game +
                             " against ANN: ANN made move 1.\nRunning game " + game + "\ngame " +
                             game + " move 2: P to ANN\n");
  EXPECT_EQ(watch.Stop(10), 0);
}

TEST_F(WatchTest, WithoutANotificationServiceATurnIsALineOnceAcrossARestart) {
  const auto started = world_.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string game = GameOf(started.stdout_text);
  // A bus address where no bus is.
  const std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (world_.root() / "no-bus").string()}};
  const std::string line = "Your move in game " + game + " against ANN: ANN made move 1.\n";
  {
    Background watch;
    ASSERT_TRUE(StartWatch(watch, env, ""));
    ASSERT_TRUE(WaitUntil([&] { return watch.Out() == WatchingLine() + line; }, 30)) << watch.Out();
    EXPECT_EQ(watch.Stop(10), 0);
    EXPECT_EQ(watch.Errors().rfind("drex-host: no desktop notifications (no session bus (", 0), 0u)
        << watch.Errors();
    EXPECT_EQ(watch.Errors().substr(watch.Errors().find("): each")),
              "): each new turn is a line here\n");
  }
  Background again;
  ASSERT_TRUE(StartWatch(again, env, ""));
  // The turn still waits, and was announced: only the watching line.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(again.Out(), WatchingLine());
  EXPECT_EQ(again.Stop(10), 0);
}

// Both players with accounts on real servers: the turn ANN submits lands in BOB's IMAP folder,
// Dovecot tells BOB's waiting session (IDLE), and his watch plays it at once; his move goes out
// through his submission server.
TEST(WatchImapTest, ATurnInTheFolderIsPlayedAtOnce) {
  if (const std::string missing = MailServers::Missing(); !missing.empty()) {
    if (host_test::InCi()) FAIL() << missing;
    GTEST_SKIP() << missing
                 << " (Debian's dovecot-imapd, python3-aiosmtpd; make test installs them)";
  }
  MailServers servers({"ann", "bob"});
  ASSERT_EQ(servers.Start(), "");
  HostWorld world;
  const auto install = [&](const std::string& name, const std::string& user) {
    const fs::path password = world.root() / ("password-" + user);
    test_support::WriteWholeFile(password, servers.Password(user) + "\n");
    const auto run = world.Host(
        {"init", world.Dir(name).string(), "--user", name, "--email", servers.Address(user),
         "--imap",
         "imaps://" + user + "@127.0.0.1:" + std::to_string(servers.imaps_port()) + "/INBOX",
         "--smtp", "smtps://" + user + "@127.0.0.1:" + std::to_string(servers.smtps_port()),
         "--password-command", "cat " + password.string(), "--ca-file",
         servers.ca_file().string()});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  };
  ASSERT_NO_FATAL_FAILURE(install("ANN", "ann"));
  ASSERT_NO_FATAL_FAILURE(install("BOB", "bob"));
  ASSERT_EQ(world
                .Host({"config", world.Dir("ANN").string(), "--add-player",
                       "BOB=" + servers.Address("bob"), "--add-mail-system", "E,MYBBS,QWK,001"})
                .status,
            0);
  ASSERT_EQ(
      world
          .Host({"config", world.Dir("BOB").string(), "--address", "ANN=" + servers.Address("ann")})
          .status,
      0);

  Background watch;
  ASSERT_TRUE(watch.Start(
      {test_support::HostBinary().string(), "watch", world.Dir("BOB").string(), "--run", "--keys",
       world.KeyFile(host_test::MoveInColumn(3)).string(), "--clock", test_support::kHostClock},
      {{"PATH", "/usr/bin:/bin"}, {"HOME", (world.root() / "home").string()}},
      world.root() / "watch.out", world.root() / "watch.err"));
  const std::string folder =
      "imaps://bob@127.0.0.1:" + std::to_string(servers.imaps_port()) + "/INBOX";
  ASSERT_TRUE(WaitUntil(
      [&] {
        return watch.Out() == "Watching " + folder + " for the turns of BOB (each run at once)\n";
      },
      30))
      << watch.Out() << watch.Errors();
  // Waiting in IDLE: the session is logged in before the turn comes.
  std::this_thread::sleep_for(std::chrono::seconds(1));

  const auto started = world.New("ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  const std::string game = GameOf(started.stdout_text);
  // Well inside the minute after which the folder would be looked at without IDLE.
  const std::string played = "Your move in game " + game +
                             " against ANN: ANN made move 1.\nRunning game " + game + "\ngame " +
                             game + " move 2: P to ANN\n";
  EXPECT_TRUE(WaitUntil([&] { return watch.Out().find(played) != std::string::npos; }, 40))
      << watch.Out() << watch.Errors();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return world.Host({"status", world.Dir("ANN").string()})
                   .stdout_text.find(": game " + game + " move 2 from BOB (your move)\n") !=
               std::string::npos;
      },
      60));
  EXPECT_EQ(watch.Stop(10), 0);
  EXPECT_EQ(watch.Errors(), "");
  for (const std::string& output : {watch.Out(), watch.Errors()}) {
    EXPECT_EQ(output.find(servers.Password("bob")), std::string::npos);
  }
}

TEST_F(WatchTest, RunOfAGameThatIsNotThere) {
  const auto run = world_.Host({"run", world_.Dir("BOB").string(), "--turn", "14.03.07.999999"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "drex-host: No game 14.03.07.999999 in the history of " +
                                 world_.Dir("BOB").string() + " or its inbox\n");
}

}  // namespace
