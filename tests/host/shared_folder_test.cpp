// drex-host in a network folder shared by several Unix users of one group (the folder 2770):
// real users made with useradd, each running the real drex-host with a umask of its own. Three
// register and two play; the third plays the attacker with what the folder lets any member do
// (plant links, rename and replace entries), and every attack leaves the victim's files as they
// were and is refused with a message naming it. Needs root (to make the users); without it the
// tests skip.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::ReadWholeFile;
using test_support::RunCommand;
using test_support::WriteWholeFile;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kUseradd = "/usr/sbin/useradd";

CommandRun AsRoot(const std::vector<std::string>& command) {
  return RunCommand(command, {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}}, "/");
}

struct User {
  std::string player;  // ANN
  std::string name;    // the Unix user, e.g. dlgann
  std::string umask;   // the umask its commands run with
  uid_t uid = 0;
  gid_t gid = 0;
  fs::path home;
  std::string address() const { return name + "@localhost"; }
  fs::path dir() const { return home / "dropline"; }
};

// Three users ANN, BOB and CARL in a group of their own (names starting with `tag`, so the
// tests of this file do not share users), each with a home 0700 in a temporary directory, and
// the network folder 2770 owned by root and that group. A rerun finds users and group left by
// an interrupted run and takes them as they are.
class SharedFolderTest : public testing::Test {
 protected:
  void MakeWorld(const std::string& tag) {
    if (::geteuid() != 0) GTEST_SKIP() << "making Unix users needs root";
    for (const char* tool : {kSetpriv, kUseradd, "/usr/sbin/groupadd", "/usr/sbin/userdel"}) {
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << "no " << tool << " (util-linux, passwd)";
    }
    group_ = tag + "share";
    ASSERT_EQ(AsRoot({"/usr/sbin/groupadd", "-f", group_}).status, 0);
    const struct group* made = ::getgrnam(group_.c_str());
    ASSERT_NE(made, nullptr);
    gid_ = made->gr_gid;
    fs::permissions(base_.path(), fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::pair<std::string, std::string>> people = {
        {"ANN", "077"}, {"BOB", "022"}, {"CARL", "027"}};
    for (const auto& [player, umask] : people) {
      User user;
      user.player = player;
      user.name = tag;
      for (const char c : player) user.name += static_cast<char>(c - 'A' + 'a');
      user.umask = umask;
      user.home = base_.path() / user.name;
      if (::getpwnam(user.name.c_str()) == nullptr) {
        const CommandRun added = AsRoot({kUseradd, "-M", "-U", "-G", group_, "-d",
                                         user.home.string(), "-s", "/usr/sbin/nologin", user.name});
        ASSERT_EQ(added.status, 0) << added.stderr_text;
      }
      made_users_.push_back(user.name);
      const struct passwd* entry = ::getpwnam(user.name.c_str());
      ASSERT_NE(entry, nullptr);
      user.uid = entry->pw_uid;
      user.gid = entry->pw_gid;
      fs::create_directory(user.home);
      ASSERT_EQ(::chown(user.home.c_str(), user.uid, user.gid), 0);
      fs::permissions(user.home, fs::perms::owner_all);
      users_[player] = user;
    }
    ASSERT_EQ(::mkdir(net().c_str(), 0700), 0);
    ASSERT_EQ(::chown(net().c_str(), 0, gid_), 0);
    ASSERT_EQ(::chmod(net().c_str(), 02770), 0);
    // The build (the host, the game, its data) must be within reach of the users.
    const CommandRun reach = As("ANN", {"/usr/bin/test", "-x", test_support::HostBinary()});
    if (reach.status != 0) {
      GTEST_SKIP() << "the build directory is out of reach of other users: "
                   << test_support::HostBinary();
    }
  }

  void TearDown() override {
    for (const std::string& name : made_users_) AsRoot({"/usr/sbin/userdel", name});
    if (!group_.empty()) AsRoot({"/usr/sbin/groupdel", group_});
  }

  fs::path net() const { return base_.path() / "net"; }
  const User& user(const std::string& player) const { return users_.at(player); }

  // A command run as the player's Unix user, with its groups and umask, in its home.
  CommandRun As(const std::string& player, const std::vector<std::string>& command) const {
    const User& who = user(player);
    std::vector<std::string> args = {kSetpriv,
                                     "--reuid=" + std::to_string(who.uid),
                                     "--regid=" + std::to_string(who.gid),
                                     "--init-groups",
                                     "--",
                                     "/bin/sh",
                                     "-c",
                                     "umask " + who.umask + " && exec \"$0\" \"$@\""};
    args.insert(args.end(), command.begin(), command.end());
    test_support::RunLimits limits;
    limits.timeout_seconds = 120;
    return RunCommand(args, {{"PATH", "/usr/bin:/bin"}, {"HOME", who.home.string()}}, who.home,
                      limits);
  }
  CommandRun Host(const std::string& player, std::vector<std::string> args) const {
    args.insert(args.begin(), test_support::HostBinary().string());
    return As(player, args);
  }
  CommandRun Init(const std::string& player) const {
    const User& who = user(player);
    return Host(player, {"init", who.dir().string(), "--user", player, "--email", who.address(),
                         "--network", net().string()});
  }
  // A key script in the player's home, readable by him.
  fs::path KeyFile(const std::string& player, const std::string& keys) {
    const fs::path file = user(player).home / ("keys-" + std::to_string(++key_files_));
    WriteWholeFile(file, keys);
    EXPECT_EQ(::chown(file.c_str(), user(player).uid, user(player).gid), 0);
    return file;
  }
  CommandRun Play(const std::string& player, const std::string& command, const std::string& keys) {
    return Host(player, {command, user(player).dir().string(), "--keys",
                         KeyFile(player, keys).string(), "--clock", test_support::kHostClock});
  }
  // The messages waiting in new/ of a Maildir.
  static std::vector<fs::path> NewMessages(const fs::path& maildir) {
    return test_support::HostWorld::MessagesIn(maildir, "new");
  }

  test_support::TempDir base_;
  std::map<std::string, User> users_;
  std::vector<std::string> made_users_;
  std::string group_;
  gid_t gid_ = 0;
  int key_files_ = 0;
};

// Mode (with the setgid and sticky bits), owner and group of a path, not followed.
struct Made {
  unsigned mode;
  uid_t uid;
  gid_t gid;
  bool operator==(const Made&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Made& made) {
  return out << std::oct << "0" << made.mode << std::dec << " " << made.uid << ":" << made.gid;
}
Made MadeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {0, 0, 0};
  return {static_cast<unsigned>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

TEST_F(SharedFolderTest, ThreeUsersRegisterAndPlayWhateverTheirUmask) {
  ASSERT_NO_FATAL_FAILURE(MakeWorld("dlg"));
  if (IsSkipped()) return;
  for (const char* player : {"ANN", "BOB", "CARL"}) {
    const CommandRun init = Init(player);
    ASSERT_EQ(init.status, 0) << player << ": " << init.stderr_text;
  }
  const User& ann = user("ANN");
  const User& bob = user("BOB");
  const User& carl = user("CARL");
  EXPECT_EQ(
      ReadWholeFile(net() / "players"),
      "ANN = " + ann.address() + "\nBOB = " + bob.address() + "\nCARL = " + carl.address() + "\n");
  // Each user's inbox is his entry in the folder: the group may pass through it and drop
  // mail into tmp/ and new/, never list them or take another's message (the sticky bit).
  EXPECT_EQ(MadeOf(net() / "players"), (Made{0640, carl.uid, gid_}));
  EXPECT_EQ(MadeOf(net() / ".lock"), (Made{0640, ann.uid, gid_}));
  for (const User* who : {&ann, &bob, &carl}) {
    SCOPED_TRACE(who->name);
    const fs::path inbox = net() / who->address();
    EXPECT_EQ(MadeOf(inbox), (Made{02710, who->uid, gid_}));
    EXPECT_EQ(MadeOf(inbox / "tmp"), (Made{03730, who->uid, gid_}));
    EXPECT_EQ(MadeOf(inbox / "new"), (Made{03730, who->uid, gid_}));
    EXPECT_EQ(MadeOf(inbox / "cur"), (Made{02710, who->uid, gid_}));
    EXPECT_EQ(MadeOf(who->dir()), (Made{0700, who->uid, who->gid}));
    EXPECT_EQ(ReadWholeFile(who->dir() / "drex-host.conf"),
              "# drex-host settings of this installation (drex-host config changes them)\n"
              "address = " +
                  who->address() + "\ntransport = network\nnetwork = " + net().string() +
                  "\ninbox = " + inbox.string() + "\n");
  }

  // ANN (umask 077) and BOB (022) play; each turn arrives in the other's inbox, readable by
  // him and by no one else of the group.
  ASSERT_EQ(Host("ANN", {"config", ann.dir().string(), "--add-player", "BOB", "--add-mail-system",
                         "E,MYBBS,QWK,001"})
                .status,
            0);
  const CommandRun started = Play("ANN", "new", host_test::kNewGameOfTwo);
  ASSERT_EQ(started.status, 0) << started.stderr_text;
  EXPECT_NE(started.stdout_text.find(" move 1: P to BOB\n"), std::string::npos)
      << started.stdout_text;
  const std::vector<fs::path> first = NewMessages(net() / bob.address());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(MadeOf(first[0]), (Made{0640, ann.uid, gid_}));
  const CommandRun peek = As("CARL", {"/bin/ls", (net() / bob.address() / "new").string()});
  EXPECT_NE(peek.status, 0) << "CARL lists BOB's new mail: " << peek.stdout_text;

  const CommandRun answered = Play("BOB", "run", host_test::MoveInColumn(2));
  ASSERT_EQ(answered.status, 0) << answered.stderr_text;
  EXPECT_NE(answered.stdout_text.find(" move 2: P to ANN\n"), std::string::npos);
  const std::vector<fs::path> second = NewMessages(net() / ann.address());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(MadeOf(second[0]), (Made{0640, bob.uid, gid_}));
  const CommandRun again = Play("ANN", "run", host_test::MoveInColumn(1));
  ASSERT_EQ(again.status, 0) << again.stderr_text;
  EXPECT_NE(again.stdout_text.find(" move 3: P to BOB\n"), std::string::npos);
  EXPECT_EQ(NewMessages(net() / bob.address()).size(), 1u);
  const CommandRun status = Host("BOB", {"status", bob.dir().string()});
  EXPECT_EQ(status.status, 0) << status.stderr_text;
  EXPECT_NE(status.stdout_text.find("move 3"), std::string::npos) << status.stdout_text;
}

TEST_F(SharedFolderTest, AttacksOfAThirdUserLeaveTheOthersFilesAndAreRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeWorld("dla"));
  if (IsSkipped()) return;
  const User& ann = user("ANN");
  const User& bob = user("BOB");
  const User& carl = user("CARL");
  ASSERT_EQ(Init("CARL").status, 0);

  // BOB's address taken before BOB registers: refused, so it stays his.
  const fs::path squat = carl.home / "as-bob";
  const CommandRun squatted = Host("CARL", {"init", squat.string(), "--user", "BOBBY", "--email",
                                            bob.address(), "--network", net().string()});
  EXPECT_EQ(squatted.status, 1);
  EXPECT_EQ(squatted.stderr_text, "drex-host: The network folder " + net().string() +
                                      " belongs to root: an address there names its Unix user, "
                                      "as " +
                                      carl.name + "@localhost (--email), not " + bob.address() +
                                      "\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(net() / bob.address())));
  EXPECT_FALSE(fs::exists(squat));

  // A lock that is a link: following it, ANN's host would make a file of CARL's choosing.
  const fs::path planted = ann.home / "planted";
  ASSERT_EQ(As("CARL", {"/bin/rm", (net() / ".lock").string()}).status, 0);
  ASSERT_EQ(As("CARL", {"/bin/ln", "-s", planted.string(), (net() / ".lock").string()}).status, 0);
  const CommandRun locked = Init("ANN");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.stderr_text,
            "drex-host: The lock is not a plain file (a link, say); remove it and run again: " +
                (net() / ".lock").string() + "\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(planted)));
  EXPECT_FALSE(fs::exists(ann.dir())) << "a refused init left part of an installation";
  ASSERT_EQ(As("CARL", {"/bin/rm", (net() / ".lock").string()}).status, 0);

  // A link where the host writes the players anew: it must not write through it into ANN's
  // private file, nor make `players` that link.
  const fs::path notes = ann.home / "notes.txt";
  WriteWholeFile(notes, "ANN's notes\n");
  ASSERT_EQ(::chown(notes.c_str(), ann.uid, ann.gid), 0);
  fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path players_new = net() / ".players.new";
  ASSERT_EQ(As("CARL", {"/bin/ln", "-s", notes.string(), players_new.string()}).status, 0);
  const CommandRun init = Init("ANN");
  ASSERT_EQ(init.status, 0) << init.stderr_text;
  EXPECT_EQ(ReadWholeFile(notes), "ANN's notes\n");
  EXPECT_EQ(MadeOf(notes), (Made{0600, ann.uid, ann.gid}));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(net() / "players")));
  EXPECT_EQ(ReadWholeFile(net() / "players"),
            "ANN = " + ann.address() + "\nCARL = " + carl.address() + "\n");
  EXPECT_EQ(fs::read_symlink(players_new), notes) << "CARL's link is his, left alone";

  // The second user registers beside the lock another made.
  const CommandRun second = Init("BOB");
  ASSERT_EQ(second.status, 0) << second.stderr_text;
  ASSERT_EQ(Host("ANN", {"config", ann.dir().string(), "--add-player", "BOB", "--add-mail-system",
                         "E,MYBBS,QWK,001"})
                .status,
            0);

  // CARL moves BOB's inbox aside and puts in its place what would take the turn ANN sends BOB.
  const fs::path entry = net() / bob.address();
  const fs::path aside = net() / "bob-aside";
  ASSERT_EQ(As("CARL", {"/bin/mv", entry.string(), aside.string()}).status, 0);
  const fs::path carl_inbox = net() / carl.address();
  const fs::path ann_inbox = net() / ann.address();
  const std::string bad_owner = " belongs to " + carl.name + ", neither " + bob.name +
                                " (whose address it is) nor the folder's owner";
  struct Case {
    const char* what;
    std::vector<std::string> plant;  // run as CARL
    std::string problem;
    bool by_owner = false;  // planted by the folder's owner instead
  };
  const Case cases[] = {
      {"a link to CARL's inbox",
       {"/bin/ln", "-s", carl_inbox.string(), entry.string()},
       "refused to deliver to " + bob.address() + ": " + entry.string() + bad_owner},
      {"a link to ANN's own inbox",
       {"/bin/ln", "-s", ann_inbox.string(), entry.string()},
       "refused to deliver to " + bob.address() + ": " + entry.string() + bad_owner},
      {"an inbox of CARL's under BOB's address",
       {"/bin/mkdir", "-p", (entry / "new").string(), (entry / "cur").string(),
        (entry / "tmp").string()},
       "refused to deliver to " + bob.address() + ": " + entry.string() + bad_owner},
      {"the folder owner's link to CARL's inbox",
       {"/bin/ln", "-s", carl_inbox.string(), entry.string()},
       "refused to deliver to " + bob.address() + ": " + entry.string() + " leads to " +
           carl_inbox.string() + ", which" + bad_owner,
       true},
  };
  bool started = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ((c.by_owner ? AsRoot(c.plant) : As("CARL", c.plant)).status, 0);
    // The game is started once; then its turn waits in ANN's outbox and `send` tries again.
    const CommandRun run = started ? Host("ANN", {"send", ann.dir().string()})
                                   : Play("ANN", "new", host_test::kNewGameOfTwo);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderr_text,
              started ? "drex-host: " + c.problem + "\n"
                      : "drex-host: Not every turn could be delivered; the outbox keeps them and "
                        "the next drex-host command on this installation tries again:\n  " +
                            c.problem + "\n");
    started = true;
    EXPECT_EQ(run.stdout_text.find(" to BOB"), std::string::npos) << run.stdout_text;
    EXPECT_TRUE(NewMessages(carl_inbox).empty());
    EXPECT_TRUE(NewMessages(ann_inbox).empty());
    ASSERT_EQ(AsRoot({"/bin/rm", "-rf", entry.string()}).status, 0);
  }

  // BOB's inbox back in its place, the turn goes out to him.
  ASSERT_EQ(AsRoot({"/bin/mv", aside.string(), entry.string()}).status, 0);
  const CommandRun sent = Host("ANN", {"send", ann.dir().string()});
  EXPECT_EQ(sent.status, 0) << sent.stderr_text;
  EXPECT_EQ(NewMessages(entry).size(), 1u);
}

}  // namespace
}  // namespace drex_host
