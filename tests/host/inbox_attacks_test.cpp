// The inbox under hostile mail and faults: file names the sender chose reach the terminal
// escaped, no message offers a shell command made of mail, a turn left waiting does not block
// the turns behind it, two messages of one unique name both survive their flags, a committed
// move goes out when the inbox cannot be changed, special files are listed and never opened,
// and a run looks at each message once however many junk messages lie in the inbox.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/mail_message.h"
#include "host_test_support.h"
#include "support/case_names.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

const std::string kMoveKeys = host_test::MoveInColumn(1);
// Esc at the message panel abandons the turn.
const std::string kAbandonKeys = "key Esc\n";

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The paths a traced drex-host opened (strace's openat lines that succeeded).
std::vector<std::string> OpenedPaths(const std::string& log) {
  static const std::regex open_call(
      R"re(^(?:\[pid +)?[0-9]+\]? +openat\([^"]*"((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> paths;
  std::istringstream lines(log);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (line.find(") = -1") != std::string::npos) continue;
    if (std::regex_search(line, match, open_call)) paths.push_back(match[1]);
  }
  return paths;
}

int CountCalls(const std::string& log, const std::string& name) {
  int count = 0;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(" " + name + "(") != std::string::npos) ++count;
  }
  return count;
}

// BOB and CID each start a game against ANN; the two first moves are taken out of ANN's inbox,
// so each test puts them where it wants. BOB's game is older than CID's.
class InboxAttacksTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ANN", "BOB", "CID"}) ASSERT_EQ(world_.Init(name).status, 0);
    for (const char* name : {"BOB", "CID"}) {
      ASSERT_EQ(world_
                    .Host({"config", world_.Dir(name).string(), "--add-player", "ANN",
                           "--add-mail-system", "E,MYBBS,QWK,001"})
                    .status,
                0);
    }
    bob_ = TakeFirstMove("BOB", test_support::kHostClock);
    cid_ = TakeFirstMove("CID", "2026-12-21 15:04:05");
  }

  std::string TakeFirstMove(const std::string& from, const std::string& clock) {
    const auto started = world_.New(from, host_test::kNewGameOfTwo, {"--clock", clock});
    EXPECT_EQ(started.status, 0) << started.stderr_text;
    const std::vector<fs::path> arrived = HostWorld::MessagesIn(inbox_, "new");
    EXPECT_EQ(arrived.size(), 1u);
    if (arrived.size() != 1) return "";
    const std::string bytes = ReadWholeFile(arrived[0]);
    fs::remove(arrived[0]);
    return bytes;
  }

  static TurnMessage TurnOf(const std::string& bytes) {
    const ParsedTurn parsed = ParseTurnMessage(bytes);
    EXPECT_TRUE(parsed.turn) << parsed.error;
    return parsed.turn.value_or(TurnMessage{});
  }

  // A message file in ANN's inbox, `seconds_old` older than now.
  fs::path Drop(const std::string& folder, const std::string& name, const std::string& bytes,
                int seconds_old = 0) const {
    const fs::path file = inbox_ / folder / name;
    WriteWholeFile(file, bytes);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_old));
    return file;
  }

  test_support::CommandRun Status() const {
    return world_.Host({"status", world_.Dir("ANN").string()});
  }

  // drex-host traced by strace: the run, and the trace in `log`.
  test_support::CommandRun Traced(const std::vector<std::string>& args, std::string& log) {
    const fs::path trace = world_.root() / ("trace-" + std::to_string(++traces_) + ".log");
    std::vector<std::string> command = {"/usr/bin/strace",
                                        "-f",
                                        "-qq",
                                        "-o",
                                        trace.string(),
                                        "-e",
                                        "trace=openat,fsync,fdatasync",
                                        test_support::HostBinary().string()};
    command.insert(command.end(), args.begin(), args.end());
    test_support::RunLimits limits;
    limits.timeout_seconds = 280;
    const auto run = test_support::RunCommand(command,
                                              {{"PATH", "/usr/bin:/bin"},
                                               {"HOME", (world_.root() / "home").string()},
                                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                                              world_.root(), limits);
    log = ReadWholeFile(trace);
    return run;
  }

  std::vector<std::string> RunArgs(const std::string& keys) {
    return {"run",     world_.Dir("ANN").string(), "--keys", world_.KeyFile(keys).string(),
            "--clock", test_support::kHostClock};
  }

  // The turns BOB's and CID's inboxes hold, as "<player> <move> <kind>" lines.
  std::string RepliesHeld() const {
    std::string held;
    for (const char* name : {"BOB", "CID"}) {
      for (const char* folder : {"new", "cur"}) {
        for (const fs::path& file : HostWorld::MessagesIn(world_.Inbox(name), folder)) {
          const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(file));
          held += std::string(name) + " " +
                  (parsed.turn
                       ? std::to_string(parsed.turn->move) + " " + HeaderLetterOf(parsed.turn->kind)
                       : "not a turn") +
                  "\n";
        }
      }
    }
    return held;
  }

  HostWorld world_;
  const fs::path inbox_ = world_.Inbox("ANN");
  std::string bob_;
  std::string cid_;
  int traces_ = 0;
};

// A name with a terminal title (OSC) and a screen clear, as a sender may choose it.
const std::string kHostileName = "1.\x1b]0;owned\x07\x1b[2J";
const std::string kHostileShown = "1.\\x1B]0;owned\\x07\\x1B[2J";

TEST_F(InboxAttacksTest, FileNamesReachTheTerminalEscaped) {
  const std::string bob_game = TurnOf(bob_).gameIdent;
  // A move that is BOB's own: refused, and named with its file.
  TurnMessage wrong = TurnOf(cid_);
  wrong.next = "CID";
  const std::string refused_name = "2.\x1b[2J\x1b[H";
  Drop("new", refused_name, FormatTurnMessage(wrong), 60);
  Drop("new", kHostileName, bob_, 30);

  const auto run = world_.Run("ANN", kAbandonKeys);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.stderr_text, "drex-host: " + inbox_.string() +
                                 "/new/2.\\x1B[2J\\x1B[H: the move is CID's, not " +
                                 "ANN's; left in the inbox\n" + "drex-host: game " + bob_game +
                                 " move 1 from BOB: abandoned; the turn waits in " +
                                 inbox_.string() + "/new/" + kHostileShown + "\n");

  const auto status = Status();
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.stdout_text.find('\x1b'), std::string::npos) << status.stdout_text;
  EXPECT_NE(status.stdout_text.find("waiting: " + kHostileShown + ": game " + bob_game),
            std::string::npos)
      << status.stdout_text;
  EXPECT_NE(status.stdout_text.find("refused: 2.\\x1B[2J\\x1B[H: the move is CID's"),
            std::string::npos)
      << status.stdout_text;
}

// A player's name comes from the mail: the message about his missing address names the
// option to give it, and builds no command line of the name for a person to paste.
TEST_F(InboxAttacksTest, MissingAddressMessageBuildsNoCommand) {
  TurnMessage turn = TurnOf(bob_);
  turn.text = ReplacedAll(turn.text, ":BOB:", ":B'$(TOUCH PWNED)':");
  turn.player = "B'$(TOUCH PWNED)'";
  turn.roster.clear();
  Drop("new", "1.odd", FormatTurnMessage(turn));
  const auto run = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "drex-host: No address for the player \"B'$(TOUCH PWNED)'\" of game " +
                                 turn.gameIdent +
                                 " move 1 from B'$(TOUCH PWNED)' (the turn waits in the inbox): "
                                 "give it with "
                                 "the option --address NAME=ADDRESS of drex-host config\n");
}

// What a turn is left waiting by, and the keys of the run that leaves it.
struct LeftWaiting {
  const char* what;
  bool without_address;
  const char* keys;
  int status;
  const char* reason;  // as status gives it
};

const LeftWaiting kLeftWaiting[] = {
    {"abandoned", false, "key Esc\n", 3, "abandoned"},
    {"no address for a player", true, "key Enter\n", 1, "no address for the player DAN"},
};

class QueueTest : public InboxAttacksTest, public testing::WithParamInterface<LeftWaiting> {};

TEST_P(QueueTest, ATurnLeftWaitingDoesNotBlockTheNext) {
  const LeftWaiting& c = GetParam();
  TurnMessage bob = TurnOf(bob_);
  std::string bob_bytes = bob_;
  // BOB's game with BOB called DAN, whom no roster and no network folder gives an address.
  if (c.without_address) {
    bob.text = ReplacedAll(bob.text, ":BOB:", ":DAN:");
    bob.player = "DAN";
    bob.roster.clear();
    bob_bytes = FormatTurnMessage(bob);
  }
  const TurnMessage cid = TurnOf(cid_);
  Drop("new", "1.bob", bob_bytes, 60);
  Drop("new", "2.cid", cid_, 30);

  const auto left = world_.Run("ANN", c.keys);
  EXPECT_EQ(left.status, c.status) << left.stderr_text;
  EXPECT_TRUE(fs::exists(inbox_ / "new" / "1.bob"));

  // Both wait, in the order run takes them: the one left waiting last.
  const auto status = Status();
  const std::string waiting = "waiting: 2.cid: game " + cid.gameIdent +
                              " move 1 from CID (your move)\nwaiting: 1.bob: game " +
                              bob.gameIdent + " move 1 from " + bob.player +
                              " (your move; left waiting: " + c.reason + ")\n";
  EXPECT_NE(status.stdout_text.find(waiting), std::string::npos) << status.stdout_text;

  const auto next = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(next.status, 0) << next.stderr_text;
  EXPECT_EQ(next.stdout_text, "game " + cid.gameIdent + " move 2: P to CID\n");
  EXPECT_EQ(RepliesHeld(), "CID 2 P\n");
  EXPECT_TRUE(fs::exists(inbox_ / "cur" / "2.cid:2,S"));

  // Then the one left waiting is taken again.
  if (c.without_address) {
    ASSERT_EQ(
        world_.Host({"config", world_.Dir("ANN").string(), "--address", "DAN=" + TurnOf(bob_).from})
            .status,
        0);
  }
  const auto again = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(again.status, 0) << again.stderr_text;
  EXPECT_EQ(again.stdout_text, "game " + bob.gameIdent + " move 2: P to " +
                                   (c.without_address ? "DAN" : "BOB") + "\n");
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\nCID 2 P\n");
}

INSTANTIATE_TEST_SUITE_P(Inbox, QueueTest, testing::ValuesIn(kLeftWaiting),
                         test_support::NameFromWhat());

// Two messages whose names share the unique part before ":" both want the same flagged name;
// the second is left as it is rather than replace the first.
TEST_F(InboxAttacksTest, TwoNamesOfOneUniqueBothSurviveTheirFlags) {
  Drop("new", "J:a", bob_, 60);
  Drop("new", "J:b", cid_, 30);
  for (int run = 0; run < 2; ++run) {
    const auto played = world_.Run("ANN", kMoveKeys);
    EXPECT_EQ(played.status, 0) << played.stderr_text;
  }
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\nCID 2 P\n");
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "J:2,S"), bob_);
  EXPECT_EQ(ReadWholeFile(inbox_ / "new" / "J:b"), cid_);
  EXPECT_EQ(
      HostWorld::MessagesIn(inbox_, "new").size() + HostWorld::MessagesIn(inbox_, "cur").size(),
      2u);
}

// A FIFO, a socket, a symlink (to a turn) and a directory in new/ and cur/: listed by status
// as not mail, never opened (an open of a FIFO would wait for a writer), never taken as a turn,
// and left where they are.
TEST_F(InboxAttacksTest, SpecialFilesAreListedAndNeverOpened) {
  const fs::path outside = world_.root() / "outside-turn";
  WriteWholeFile(outside, bob_);
  ASSERT_EQ(::mkfifo((inbox_ / "new" / "1.fifo").c_str(), 0600), 0);
  fs::create_symlink(outside, inbox_ / "new" / "2.link");
  fs::create_directory(inbox_ / "new" / "3.dir");
  fs::create_symlink(outside, inbox_ / "cur" / "4.link:2,S");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (inbox_ / "cur" / "5.socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);

  std::string log;
  const auto status = Traced({"status", world_.Dir("ANN").string()}, log);
  EXPECT_EQ(status.status, 0) << status.stderr_text;
  EXPECT_NE(status.stdout_text.find("no turn waits in the inbox\n"), std::string::npos);
  EXPECT_NE(status.stdout_text.find("not mail: new/1.fifo (a named pipe)\n"
                                    "not mail: new/2.link (a symbolic link)\n"
                                    "not mail: new/3.dir (a directory)\n"
                                    "not mail: cur/4.link:2,S (a symbolic link)\n"
                                    "not mail: cur/5.socket (a socket)\n"),
            std::string::npos)
      << status.stdout_text;
  std::string run_log;
  const auto played = Traced(RunArgs(kMoveKeys), run_log);
  EXPECT_EQ(played.status, 4) << played.stderr_text;
  for (const std::string& opened : OpenedPaths(log + run_log)) {
    EXPECT_EQ(opened.find(inbox_.string() + "/new/"), std::string::npos) << opened;
    EXPECT_NE(opened, inbox_.string() + "/cur/4.link:2,S");
    EXPECT_NE(opened, inbox_.string() + "/cur/5.socket");
  }
  EXPECT_TRUE(fs::is_fifo(inbox_ / "new" / "1.fifo"));
  EXPECT_TRUE(fs::is_symlink(inbox_ / "new" / "2.link"));
  EXPECT_TRUE(fs::is_directory(inbox_ / "new" / "3.dir"));
  EXPECT_EQ(RepliesHeld(), "");
}

// Junk is read once: the run that finds it books it, a later run and status open none of it,
// and the refusals of 100 damaged turns are booked with a flush or two, not two each.
TEST_F(InboxAttacksTest, EachMessageIsLookedAtOnce) {
  TurnMessage damaged = TurnOf(bob_);
  damaged.next = "BOB";
  for (int i = 0; i < 100; ++i) {
    damaged.messageId = "junk." + std::to_string(i) + "@example.org";
    Drop("new", "junk-turn." + std::to_string(i), FormatTurnMessage(damaged), 120);
    Drop("cur", "letter." + std::to_string(i) + ":2,S",
         "From: eve@example.org\r\nSubject: hello " + std::to_string(i) + "\r\n\r\nHi\r\n", 120);
  }
  std::string first_log;
  const auto first = Traced(RunArgs(kMoveKeys), first_log);
  EXPECT_EQ(first.status, 4);
  EXPECT_EQ(std::count(first.stderr_text.begin(), first.stderr_text.end(), '\n'), 101)
      << first.stderr_text;
  EXPECT_LE(CountCalls(first_log, "fsync") + CountCalls(first_log, "fdatasync"), 2) << first_log;

  Drop("new", "9.good", bob_);
  std::string later_log;
  const auto later = Traced(RunArgs(kMoveKeys), later_log);
  EXPECT_EQ(later.status, 0) << later.stderr_text;
  EXPECT_EQ(later.stderr_text, "");
  std::string status_log;
  const auto status = Traced({"status", world_.Dir("ANN").string()}, status_log);
  EXPECT_NE(status.stdout_text.find("100 other messages are no turn"), std::string::npos)
      << status.stdout_text;
  for (const std::string& opened : OpenedPaths(later_log + status_log)) {
    EXPECT_EQ(opened.find("/junk-turn."), std::string::npos) << opened;
    EXPECT_EQ(opened.find("/letter."), std::string::npos) << opened;
  }
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\n");
}

// The inbox's folders read-only for the player's host (a mail client's own rules, a file
// system mounted so): the move is committed and delivered all the same; the seen flag that
// cannot be set is named, and set by the next command once it can be. drex-host runs as an
// unprivileged user here, since root writes everywhere.
class ReadOnlyInboxTest : public InboxAttacksTest {
 protected:
  static constexpr const char* kUser = "drex-inbox-test";

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run drex-host as another user";
    // Tests run side by side: another may make the user first, so only its being there counts.
    if (::getpwnam(kUser) == nullptr) {
      const int made = std::system(
          (std::string("useradd --system --no-create-home ") + kUser + " >/dev/null 2>&1").c_str());
      ASSERT_NE(::getpwnam(kUser), nullptr) << "useradd failed with " << made;
    }
    InboxAttacksTest::SetUp();
    const passwd* user = ::getpwnam(kUser);
    ASSERT_NE(user, nullptr);
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    // The world's directory is root's alone: the user needs to pass through it.
    fs::permissions(world_.root(), fs::perms::others_exec, fs::perm_options::add);
    // Everything in it is the user's: ANN's installation, and the inboxes it delivers to.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(world_.root())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), uid_, gid_), 0) << entry.path();
    }
  }

  test_support::CommandRun AsUser(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
                                        "--regid=" + std::to_string(gid_), "--clear-groups",
                                        test_support::HostBinary().string()};
    command.insert(command.end(), args.begin(), args.end());
    test_support::RunLimits limits;
    limits.timeout_seconds = 280;
    return test_support::RunCommand(
        command, {{"PATH", "/usr/bin:/bin"}, {"HOME", world_.Dir("ANN").string()}},
        world_.Dir("ANN"), limits);
  }

  void SetReadOnly(bool read_only) {
    for (const char* folder : {"new", "cur"}) {
      fs::permissions(inbox_ / folder, read_only ? fs::perms::owner_read | fs::perms::owner_exec
                                                 : fs::perms::owner_all);
    }
  }

  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(ReadOnlyInboxTest, CommittedMoveGoesOutAndTheFlagFollows) {
  const fs::path turn = Drop("new", "1.bob", bob_);
  ASSERT_EQ(::lchown(turn.c_str(), uid_, gid_), 0);
  SetReadOnly(true);
  const auto run = AsUser(RunArgs(kMoveKeys));
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "game " + TurnOf(bob_).gameIdent + " move 2: P to BOB\n");
  EXPECT_EQ(run.stderr_text, "drex-host: cannot flag the message " + turn.string() +
                                 ": Permission denied; the next command tries again\n");
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\n");
  EXPECT_EQ(ReadWholeFile(turn), bob_);
  // Played: it no longer waits, flagged or not.
  EXPECT_EQ(AsUser({"run", world_.Dir("ANN").string()}).status, 4);

  SetReadOnly(false);
  const auto send = AsUser({"send", world_.Dir("ANN").string()});
  EXPECT_EQ(send.status, 0) << send.stderr_text;
  EXPECT_EQ(send.stderr_text, "");
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "1.bob:2,S"), bob_);
  EXPECT_FALSE(fs::exists(turn));
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\n");
}

// A move committed by a run whose delivery failed (BOB's inbox was away) goes out with `send`
// though the inbox is read-only by then.
TEST_F(ReadOnlyInboxTest, SendDeliversACommittedMoveFromAReadOnlyInbox) {
  const fs::path turn = Drop("new", "1.bob", bob_);
  ASSERT_EQ(::lchown(turn.c_str(), uid_, gid_), 0);
  const fs::path bob_inbox = world_.Inbox("BOB");
  const fs::path away = world_.root() / "bob-away";
  fs::rename(bob_inbox, away);
  SetReadOnly(true);
  const auto run = AsUser(RunArgs(kMoveKeys));
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(RepliesHeld(), "");
  fs::rename(away, bob_inbox);

  const auto send = AsUser({"send", world_.Dir("ANN").string()});
  EXPECT_EQ(send.status, 0) << send.stderr_text;
  EXPECT_EQ(send.stdout_text, "Delivered 1 turn\n");
  EXPECT_EQ(send.stderr_text, "drex-host: cannot flag the message " + turn.string() +
                                  ": Permission denied; the next command tries again\n");
  EXPECT_EQ(RepliesHeld(), "BOB 2 P\n");
  EXPECT_EQ(ReadWholeFile(turn), bob_);
}

}  // namespace
}  // namespace drex_host
