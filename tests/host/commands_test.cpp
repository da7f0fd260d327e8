// drex-host's command line as a player meets it: help and version, command lines it does not
// understand, what init makes and refuses, config's edits and what it prints, status, and a
// turn for a player the host has no address for.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/mail_message.h"
#include "host/maildir.h"
#include "host_test_support.h"
#include "support/host_world.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::HostWorld;
using test_support::ReadWholeFile;

const std::string kNewGameKeys = host_test::kNewGameOfTwo;

// The project's version, as CMakeLists.txt gives it.
std::string ProjectVersion() {
  // Read from the source tree at run time, so raising the version in CMakeLists.txt needs no
  // change in the tests. The text has to stay in a named variable because `match` refers into it.
  const std::string cmake = ReadWholeFile(fs::path(DROPLINE_SOURCE_DIR) / "CMakeLists.txt");
  std::smatch match;
  // The group takes digits and dots and stops at the first other character: "project(dropline
  // VERSION 1.2.3 LANGUAGES" would give "1.2.3". If nothing matches, the text returned cannot
  // equal a printed version, so the test fails and its output names the cause.
  return std::regex_search(cmake, match, std::regex(R"(project\(dropline VERSION ([0-9.]+))"))
             ? match[1].str()
             : "<no version in CMakeLists.txt>";
}

// Every file under `dir`, as relative paths, sorted.
std::vector<std::string> FilesUnder(const fs::path& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Directories are left out, so an empty folder does not show in the result. Tests that care
    // about empty folders check for them separately.
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir).string());
  }
  // The order of directory iteration is unspecified. Sorting makes the result comparable with a
  // sorted list.
  std::sort(files.begin(), files.end());
  return files;
}

// The expected drex-host.conf byte for byte, comment line and order of keys included. `rest` holds
// complete lines, each with its LF, that belong between transport and inbox, such as the network
// line. Lines for players come after the inbox, so callers append those to the result.
std::string SettingsText(const std::string& address, const std::string& transport,
                         const std::string& inbox, const std::string& rest = "") {
  return "# drex-host settings of this installation (drex-host config changes them)\n"
         "address = " +
         address + "\ntransport = " + transport + "\n" + rest + "inbox = " + inbox + "\n";
}

TEST(CommandLineTest, HelpAndVersion) {
  HostWorld world;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CommandRun help = world.Host({option});
    EXPECT_EQ(help.status, 0);
    // Compares the first line together with its LF and leaves the rest of the help free to change.
    // If the output had no LF, npos + 1 would wrap to 0 and the empty text would fail the
    // comparison.
    EXPECT_EQ(help.stdout_text.substr(0, help.stdout_text.find('\n') + 1),
              "Usage: drex-host COMMAND DIR [OPTIONS]\n");
    EXPECT_EQ(help.stderr_text, "");
  }
  const CommandRun version = world.Host({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.stdout_text, "drex-host " + ProjectVersion() + "\n");
  EXPECT_EQ(version.stderr_text, "");
}

// Command lines drex-host does not understand: status 2, what is wrong and where to look, and
// nothing made.
TEST(CommandLineTest, RefusesCommandLinesItDoesNotUnderstand) {
  HostWorld world;
  // A real installation is needed so that the refusals come from the command line itself and not
  // from a directory that is no installation.
  ASSERT_EQ(world.Init("ANN").status, 0);
  const std::string ann = world.Dir("ANN").string();
  // Never created by the test, so its absence at the end shows that the refused init commands made
  // nothing.
  const std::string fresh = world.Dir("NEW").string();
  // The common ending of the messages. The case without a command has an ending of its own and
  // does not use it.
  const std::string more = "; drex-host --help tells more\n";
  // `args` is what follows the program name, and `error` is the complete standard error output,
  // not just a part of it.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Some rows differ in small ways that matter. "--keys" and "--user" stand last, where their
  // value would have to follow. "--sendmail=yes" counts as an unknown option, because that switch
  // takes no value. "E,MYBBS" gives two of the four parts that --add-mail-system requires; the
  // packer, unpacker and description are optional.
  const Case cases[] = {
      {{}, "drex-host: no command; drex-host --help tells them\n"},
      {{"frob", ann}, "drex-host: unknown command \"frob\"" + more},
      {{"run", ann, "--bogus"}, "drex-host: unknown option --bogus" + more},
      {{"run", ann, "--keys"}, "drex-host: --keys needs a value" + more},
      {{"run"}, "drex-host: run takes one installation directory" + more},
      {{"status", ann, ann}, "drex-host: status takes one installation directory" + more},
      {{"send", ann, "--game", "x"}, "drex-host: unknown option --game" + more},
      {{"play", ann}, "drex-host: play takes two to four installation directories" + more},
      {{"init", fresh}, "drex-host: init needs --user NAME" + more},
      {{"init", fresh, "--user"}, "drex-host: --user needs a value" + more},
      {{"init", fresh, "--user", "NEW", "--sendmail=yes"},
       "drex-host: unknown option --sendmail=yes" + more},
      {{"init", fresh, "--user", "NEW", "--network", "n", "--sendmail"},
       "drex-host: --network and --sendmail exclude each other" + more},
      {{"config", ann, "--address", "BOB"}, "drex-host: --address takes NAME=VALUE" + more},
      {{"config", ann, "--add-mail-system", "E,MYBBS"},
       "drex-host: --add-mail-system takes "
       "KIND,PACKET,FORMAT,CODE[,PACKER[,UNPACKER[,DESCRIPTION]]]" +
           more},
  };
  // The config cases name a real installation, so the file is kept here to show afterwards that no
  // part of a refused edit was written.
  const std::string config_before =
      ReadWholeFile(world.Dir("ANN") / "drive" / "DREX" / "DREX-CFG.DAT");
  for (const Case& c : cases) {
    std::string shown;
    // Joins the arguments for the trace, so that a failure names the command line it came from.
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("drex-host" + shown);
    const CommandRun run = world.Host(c.args);
    // Status 2 is for a command line that is not understood. A command that is understood but
    // cannot be carried out exits with 1, as the init and config refusals further down expect.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, c.error);
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(ReadWholeFile(world.Dir("ANN") / "drive" / "DREX" / "DREX-CFG.DAT"), config_before);
}

TEST(InitCommandTest, MakesTheWholeInstallation) {
  HostWorld world;
  const fs::path dir = world.Dir("ANN");
  // The name is kept in capitals; the address is made from it.
  const CommandRun init =
      world.Host({"init", dir.string(), "--user", "ann", "--network", world.network().string()});
  // Stops here on failure, because the rest of the test reads files that a failed init would not
  // have made.
  ASSERT_EQ(init.status, 0) << init.stderr_text;
  EXPECT_EQ(init.stdout_text,
            "Made an installation for ANN <ann@localhost> in " + dir.string() + "\n");
  EXPECT_EQ(init.stderr_text, "");

  // The drive: the game's pictures, faces and glyph set, copied, and the configuration file.
  const fs::path data = test_support::GeneratedPlayDirectory();
  // DREX-CFG.DAT is expected but is not in `copies`: init writes that file itself, and its
  // contents are checked separately below. CHARS.SET is named by hand because it lies in a
  // subfolder, which the loop over the data directory does not enter.
  std::vector<std::string> expected = {"DREX/CHARS.SET", "DREX/DREX-CFG.DAT"};
  std::vector<std::pair<std::string, fs::path>> copies = {
      {"DREX/CHARS.SET", data / "DREX" / "CHARS.SET"}};
  // Works out the expected layout from the data directory itself, so another face there needs no
  // change here.
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    // Names ending in .FCE belong in FACES, and names starting with "BOARD." or "BUBBLE." in
    // PICTURES. rfind with position 0 can match at the very start alone, which makes it a test for
    // a prefix.
    const std::string folder = entry.path().extension() == ".FCE" ? "FACES/"
                               : name.rfind("BOARD.", 0) == 0 || name.rfind("BUBBLE.", 0) == 0
                                   ? "PICTURES/"
                                   : "";
    // Anything else in the data directory, the DREX subfolder included, is not expected in the new
    // drive at the top level.
    if (folder.empty()) continue;
    expected.push_back(folder + name);
    copies.emplace_back(folder + name, entry.path());
  }
  std::sort(expected.begin(), expected.end());
  // Counts the expected files in one folder. The two checks below guard the comparison itself:
  // with an empty data directory the expected list would shrink along with the drive, and the test
  // would pass without a single picture copied.
  const auto in = [&](const std::string& folder) {
    return std::count_if(expected.begin(), expected.end(),
                         [&](const std::string& file) { return file.rfind(folder, 0) == 0; });
  };
  ASSERT_EQ(in("PICTURES/"), 8) << "four boards and four bubbles";
  ASSERT_GT(in("FACES/"), 0);
  EXPECT_EQ(FilesUnder(dir / "drive"), expected);
  for (const auto& [copy, source] : copies) {
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the binary
    // contents of both files.
    EXPECT_TRUE(ReadWholeFile(dir / "drive" / copy) == ReadWholeFile(source)) << copy;
  }
  // Three records of 80 characters with nothing between them, each a letter and then text padded
  // with spaces: 1 + 3 + 76, 1 + 2 + 77 and 1 + 7 + 72. The widths are written out here, while
  // later tests build such records with the mail_records helpers.
  EXPECT_EQ(ReadWholeFile(dir / "drive" / "DREX" / "DREX-CFG.DAT"),
            "A" + std::string("ANN") + std::string(76, ' ') +     //
                "O" + std::string("ON") + std::string(77, ' ') +  //
                "P" + std::string("\\FACES\\") + std::string(72, ' '));

  // The host's files: the settings, an empty inbox, outbox and history.
  EXPECT_EQ(ReadWholeFile(dir / "drex-host.conf"),
            SettingsText("ann@localhost", "network", (dir / "Maildir").string(),
                         "network = " + world.network().string() + "\n"));
  // Starting with the settings file keeps the list sorted without another sort, since
  // "drex-host.conf" comes before "drive/". Equality with the whole listing also shows that no
  // temporary file was left behind.
  std::vector<std::string> everything = {"drex-host.conf"};
  for (const std::string& file : expected) everything.push_back("drive/" + file);
  EXPECT_EQ(FilesUnder(dir), everything);
  // These folders are empty, or hold just empty folders, so the file listing above cannot show
  // them.
  for (const char* folder :
       {"Maildir/new", "Maildir/cur", "Maildir/tmp", "outbox", "history", "books"}) {
    EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
  }

  // The network folder: the address leads to the inbox, the name to the address.
  EXPECT_EQ(fs::read_symlink(world.network() / "ann@localhost"), dir / "Maildir");
  EXPECT_EQ(ReadWholeFile(world.network() / "players"), "ANN = ann@localhost\n");

  // A second player in the same folder; a space in the name becomes "." in the address.
  const CommandRun second = world.Host({"init", world.Dir("BOB").string(), "--user", "Bob Lee",
                                        "--network", world.network().string()});
  ASSERT_EQ(second.status, 0) << second.stderr_text;
  EXPECT_EQ(second.stdout_text, "Made an installation for BOB LEE <bob.lee@localhost> in " +
                                    world.Dir("BOB").string() + "\n");
  EXPECT_EQ(fs::read_symlink(world.network() / "bob.lee@localhost"), world.Dir("BOB") / "Maildir");
  // The second init adds its line after the first player's and leaves that line as it was.
  EXPECT_EQ(ReadWholeFile(world.network() / "players"),
            "ANN = ann@localhost\nBOB LEE = bob.lee@localhost\n");
}

// The installation is its user's alone whatever the umask: every directory 0700, every file
// 0600. An inbox elsewhere (the Maildir an MTA delivers to) is taken as it is, and none is made
// in the installation.
TEST(InitCommandTest, MakesAPrivateInstallationWithItsInboxWhereItIsTold) {
  HostWorld world;
  const fs::path inbox = world.root() / "mail" / "ann";
  for (const char* folder : {"new", "cur", "tmp"}) fs::create_directories(inbox / folder);
  // Mode 0750 differs from the 0700 that init gives its own directories, so a change to the
  // existing inbox would be noticed below.
  fs::permissions(inbox, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path dir = world.Dir("ANN");
  // With a mask of 0, nothing is taken away from the modes the host asks for, so the test sees
  // those modes themselves. A stricter mask in the environment could hide a mode that is too wide.
  // The mask belongs to the whole process and is put back before the first ASSERT, which could
  // leave the function early.
  const mode_t old_mask = ::umask(0);
  const CommandRun init =
      world.Host({"init", dir.string(), "--user", "ANN", "--sendmail", "--inbox", inbox.string()});
  // The second installation names no inbox, so the test also covers a Maildir that init makes
  // itself.
  const CommandRun other =
      world.Host({"init", world.Dir("BOB").string(), "--user", "BOB", "--sendmail"});
  ::umask(old_mask);
  ASSERT_EQ(init.status, 0) << init.stderr_text;
  ASSERT_EQ(other.status, 0) << other.stderr_text;
  EXPECT_EQ(ReadWholeFile(dir / "drex-host.conf"),
            SettingsText("ann@localhost", "sendmail", inbox.string()));
  EXPECT_FALSE(fs::exists(dir / "Maildir"));
  EXPECT_EQ(fs::status(inbox).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  for (const fs::path& root : {dir, world.Dir("BOB")}) {
    SCOPED_TRACE(root.string());
    struct stat info {};
    // The recursive iterator visits what lies below the root but not the root itself, so the root
    // is checked on its own.
    ASSERT_EQ(::stat(root.c_str(), &info), 0);
    // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits, so the comparison fails
    // if one of those is set as well.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // lstat describes the entry itself, so a symbolic link would be judged as a link and not by
      // its target.
      ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << entry.path();
    }
  }
  EXPECT_TRUE(fs::is_directory(world.Dir("BOB") / "Maildir" / "new"));
}

TEST(InitCommandTest, ForSendmailLeavesTheNetworkFolderAlone) {
  HostWorld world;
  const fs::path dir = world.Dir("ANN");
  const CommandRun init = world.Host(
      {"init", dir.string(), "--user", "ANN", "--email", "ann@example.org", "--sendmail"});
  ASSERT_EQ(init.status, 0) << init.stderr_text;
  EXPECT_EQ(ReadWholeFile(dir / "drex-host.conf"),
            SettingsText("ann@example.org", "sendmail", (dir / "Maildir").string()));
  // With --sendmail there is no folder to register in, so neither a home folder under the test's
  // root nor the network folder may appear.
  EXPECT_FALSE(fs::exists(world.root() / "home"));
  EXPECT_FALSE(fs::exists(world.network()));
}

TEST(InitCommandTest, RefusesWhatItCannotUse) {
  HostWorld world;
  ASSERT_EQ(world.Init("ANN").status, 0);
  const fs::path fresh = world.Dir("NEW");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string error;
  };
  // The long name has 26 letters against a limit of 25. A name of two spaces counts as empty, so
  // spaces alone do not make a name. The non-ASCII letter is written as its two UTF-8 bytes and
  // must come back unchanged in the message. An address with a slash is refused; addresses serve
  // as file names in the network folder, where a slash would divide the path.
  const Case cases[] = {
      {"a colon in the name",
       {"--user", "A:B"},
       "drex-host: --user \"A:B\": a player name cannot hold \":\"\n"},
      {"a name of 26 characters",
       {"--user", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
       "drex-host: --user \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\": a player name has at most 25 "
       "characters\n"},
      {"an empty name",
       {"--user", "  "},
       "drex-host: --user \"  \": a player name cannot be empty\n"},
      {"a letter outside ASCII",
       {"--user", "J\xc3\xb6rg"},
       "drex-host: --user \"J\xc3\xb6rg\": only printable ASCII characters\n"},
      {"an address without a domain",
       {"--user", "NEW", "--email", "new"},
       "drex-host: Not an address this host can use: new\n"},
      {"an address with a space",
       {"--user", "NEW", "--email", "new one@example.org"},
       "drex-host: Not an address this host can use: new one@example.org\n"},
      {"an address with a slash",
       {"--user", "NEW", "--email", "../x@example.org"},
       "drex-host: Not an address this host can use: ../x@example.org\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The network folder is the one that already holds the first player, so the check after the
    // loop can show that no refused init registered anyone there.
    std::vector<std::string> args = {"init", fresh.string(), "--network", world.network().string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandRun run = world.Host(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, c.error);
    // Checked for each case, because they share one directory: something left by one refusal would
    // change what the next init finds.
    EXPECT_FALSE(fs::exists(fresh));
  }
  EXPECT_EQ(ReadWholeFile(world.network() / "players"), "ANN = ann@localhost\n");

  // An installation is never made over another.
  const std::string before = ReadWholeFile(world.Dir("ANN") / "drex-host.conf");
  const CommandRun again = world.Init("ANN");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.stderr_text,
            "drex-host: Already an installation: " + world.Dir("ANN").string() + "\n");
  EXPECT_EQ(ReadWholeFile(world.Dir("ANN") / "drex-host.conf"), before);
}

// An init refused by the network folder (the address is another inbox's) can be run again
// with another address.
TEST(InitCommandTest, RefusedByTheNetworkFolderCanBeRunAgain) {
  HostWorld world;
  ASSERT_EQ(world.Init("ANN").status, 0);
  const fs::path dir = world.Dir("ANNA");
  // Asks for the address that already leads to the first player's inbox. The name and the
  // directory are free, so the network folder is what refuses.
  const CommandRun taken = world.Init("ANNA", {"--email", "ann@localhost"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.stderr_text,
            "drex-host: The address ann@localhost is taken in the network folder by "
            "another inbox: " +
                (world.network() / "ann@localhost").string() + "\n");
  // This file is what marks a directory as an installation. If it stayed after the refusal, the
  // next init would be turned away as a second one.
  EXPECT_FALSE(fs::exists(dir / "drex-host.conf"));
  // The link must still lead to the first player's inbox: a refused init may not take the address
  // over.
  EXPECT_EQ(fs::read_symlink(world.network() / "ann@localhost"), world.Dir("ANN") / "Maildir");

  // The same name and directory without --email, so the address is made from the name this time
  // and is free.
  const CommandRun retried = world.Init("ANNA");
  EXPECT_EQ(retried.status, 0) << retried.stderr_text;
  // Three records, each once, show that the refused attempt left nothing that the second one added
  // to.
  EXPECT_EQ(ReadWholeFile(dir / "drive" / "DREX" / "DREX-CFG.DAT"),
            mail_records::LocalUserRecord("ANNA") + mail_records::OptionRecord("ON") +
                mail_records::ConfigRecord('P', "\\FACES\\"));
  EXPECT_EQ(ReadWholeFile(world.network() / "players"),
            "ANN = ann@localhost\nANNA = anna@localhost\n");
}

// init takes a directory that is missing or empty (named with a trailing "/" too), and refuses
// one that holds anything, leaving it as it was; nothing stays beside either.
TEST(InitCommandTest, TakesAnEmptyDirectoryOnly) {
  HostWorld world;
  const fs::path empty = world.root() / "empty";
  const fs::path full = world.root() / "full";
  fs::create_directories(empty);
  // Starts from 0750 so that the check for owner_all below shows init narrowing the mode of a
  // directory that it did not create.
  fs::permissions(empty, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::create_directories(full);
  test_support::WriteWholeFile(full / "letter.txt", "kept\n");
  // Lists the names directly under the test's root. Comparing them before and after reveals a
  // working directory left next to the one that init was given.
  const auto beside = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(world.root())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = beside();

  // The path ends in "/", which gives it an empty last component in std::filesystem. The settings
  // are still expected to name the inbox without a doubled slash.
  const CommandRun taken = world.Host(
      {"init", empty.string() + "/", "--user", "ANN", "--network", world.network().string()});
  ASSERT_EQ(taken.status, 0) << taken.stderr_text;
  EXPECT_EQ(ReadWholeFile(empty / "drex-host.conf"),
            SettingsText("ann@localhost", "network", (empty / "Maildir").string(),
                         "network = " + world.network().string() + "\n"));
  EXPECT_EQ(fs::status(empty).permissions(), fs::perms::owner_all);

  const CommandRun refused =
      world.Host({"init", full.string(), "--user", "BOB", "--network", world.network().string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.stderr_text,
            "drex-host: Neither missing nor an empty directory, so not made an installation: " +
                full.string() + "\n");
  EXPECT_EQ(FilesUnder(full), std::vector<std::string>{"letter.txt"});
  EXPECT_EQ(ReadWholeFile(full / "letter.txt"), "kept\n");
  // The network folder, made by the init that succeeded, is the one new name expected under the
  // root.
  std::vector<std::string> after = before;
  after.push_back("net");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(beside(), after);
}

// Gives each test a fresh installation for one player, on which the config edits are then made.
class ConfigCommandTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an
  // installation being there.
  void SetUp() override { ASSERT_EQ(world_.Init("ANN").status, 0); }

  // Members are initialised in the order of declaration: dir_ is made from world_ and config_ from
  // dir_, so this order has to stay.
  HostWorld world_;
  const fs::path dir_ = world_.Dir("ANN");
  const fs::path config_ = dir_ / "drive" / "DREX" / "DREX-CFG.DAT";
};

// Edits are made in the order given; config then shows every record and the host's settings.
TEST_F(ConfigCommandTest, EditsAndShowsEveryRecord) {
  // Init has written records 1 to 3. The edits append the two players as 4 and 5, the mail systems
  // as 6 and 7 and the face as 8, while the music and face directory settings rewrite records 2
  // and 3 in place. Deleting a player marks record 4 and does not remove it, so the later numbers
  // stay valid. "cat" is given in small letters and is stored in capitals.
  const CommandRun edited = world_.Host({"config",
                                         dir_.string(),
                                         "--add-player",
                                         "bob",
                                         "--add-player",
                                         "CID=cid@example.org",
                                         "--add-mail-system",
                                         "E,MYBBS,QWK,001,PKZIP,PKUNZIP,My board",
                                         "--add-mail-system",
                                         "T,FIDO,BLUEWAVE,002",
                                         "--music",
                                         "OFF",
                                         "--add-face",
                                         "BOB=cat",
                                         "--delete-player",
                                         "BOB",
                                         "--address",
                                         "DAN=dan@example.org",
                                         "--face-directory",
                                         "C:\\FACES\\"});
  ASSERT_EQ(edited.status, 0) << edited.stderr_text;
  EXPECT_EQ(edited.stderr_text, "");
  // Listed by kind, not by record number, which is why record 8 comes before record 6. The player
  // given an address by --address alone appears among the addresses and gets no player record.
  const std::string shown =
      "local user      A  record 1: ANN\n"
      "music           O  record 2: OFF\n"
      "face directory  P  record 3: C:\\FACES\\\n"
      "face            C  record 8: BOB = CAT.FCE\n"
      "mail system     E  record 6: MYBBS    QWK        001 PKZIP    PKUNZIP  My board\n"
      "mail system     T  record 7: FIDO     BLUEWAVE   002\n"
      "player          R  record 4: BOB (deleted)\n"
      "player          R  record 5: CID\n"
      "address ann@localhost, network folder " +
      world_.network().string() + ", inbox " + (dir_ / "Maildir").string() +
      "\n"
      "player address  CID = cid@example.org\n"
      "player address  DAN = dan@example.org\n";
  EXPECT_EQ(edited.stdout_text, shown);

  // The file keeps the records in the order of their numbers, with "Y" in the deleted player's
  // record.
  EXPECT_EQ(ReadWholeFile(config_),
            mail_records::LocalUserRecord("ANN") + mail_records::OptionRecord("OFF") +
                mail_records::ConfigRecord('P', "C:\\FACES\\") +
                mail_records::PlayerRecord("BOB", 'Y') + mail_records::PlayerRecord("CID") +
                mail_records::MailSystemRecord('E', "MYBBS", "QWK", "001", "PKZIP", "PKUNZIP",
                                               "My board") +
                mail_records::MailSystemRecord('T', "FIDO", "BLUEWAVE", "002") +
                mail_records::FaceRecord("BOB", "CAT"));
  // Addresses of players go to the host's settings, after the inbox line, and not into the game's
  // configuration file.
  EXPECT_EQ(ReadWholeFile(dir_ / "drex-host.conf"),
            SettingsText("ann@localhost", "network", (dir_ / "Maildir").string(),
                         "network = " + world_.network().string() + "\n") +
                "player CID = cid@example.org\nplayer DAN = dan@example.org\n");

  // Without edits, the same.
  const CommandRun again = world_.Host({"config", dir_.string()});
  EXPECT_EQ(again.status, 0);
  // Showing the configuration must not alter it, and the edits must have been read back from the
  // files.
  EXPECT_EQ(again.stdout_text, shown);
}

// A new local user is the first "A" record, rewritten in place, and the other players find
// the new name's address in the network folder; the old name keeps its line there.
TEST_F(ConfigCommandTest, NewLocalUserIsRegisteredInTheNetworkFolder) {
  const CommandRun renamed = world_.Host({"config", dir_.string(), "--user", "anna"});
  ASSERT_EQ(renamed.status, 0) << renamed.stderr_text;
  EXPECT_EQ(ReadWholeFile(config_), mail_records::LocalUserRecord("ANNA") +
                                        mail_records::OptionRecord("ON") +
                                        mail_records::ConfigRecord('P', "\\FACES\\"));
  // The new name gets the address the installation already had, so two names now lead to one
  // address.
  EXPECT_EQ(ReadWholeFile(world_.network() / "players"),
            "ANN = ann@localhost\nANNA = ann@localhost\n");
}

// An edit that cannot be made says why and changes nothing.
TEST_F(ConfigCommandTest, RefusedEditsChangeNothing) {
  // With the player present, the refusals for --delete-face and --forget-address come from the
  // missing face and address, not from an unknown player.
  ASSERT_EQ(world_.Host({"config", dir_.string(), "--add-player", "BOB"}).status, 0);
  // Both snapshots are taken after the player was added, so they hold the state that each refused
  // edit must leave in place.
  const std::string records = ReadWholeFile(config_);
  const std::string settings = ReadWholeFile(dir_ / "drex-host.conf");
  // `edit` is an option and its value. The trace below reads both with at(), so a row needs at
  // least two entries.
  struct Case {
    std::vector<std::string> edit;
    std::string error;
  };
  // One row adds a player together with an unusable address; since that edit touches two files,
  // neither may keep half of it. The lengths are just past or well past their limits: 26
  // characters of music setting against 25, and 11 characters of packet name against 8.
  const Case cases[] = {
      {{"--delete-player", "NOBODY"}, "No player of that name: NOBODY"},
      {{"--delete-face", "BOB"}, "No face of that name: BOB"},
      {{"--delete-mail-system", "MYBBS"}, "No mail system with that packet name: MYBBS"},
      {{"--forget-address", "BOB"}, "No address kept for that player: BOB"},
      {{"--add-face", "BOB=NOSUCH"},
       "No face picture " + (dir_ / "drive" / "FACES" / "NOSUCH.FCE").string()},
      {{"--add-face", "BOB=../x"},
       "A face's base name has 1 to 8 letters, digits, \"_\" or \"-\": ../x"},
      {{"--add-player", "CID=not-an-address"}, "Not an address this host can use: not-an-address"},
      {{"--add-player", "A:B"}, "--add-player \"A:B\": a player name cannot hold \":\""},
      {{"--address", "BOB=bob@exa mple.org"}, "Not an address this host can use: bob@exa mple.org"},
      {{"--add-mail-system", "X,MYBBS,QWK,001"}, "A mail system's kind is E or T"},
      {{"--add-mail-system", "E,TOOLONGNAME,QWK,001"},
       "packet name \"TOOLONGNAME\" is longer than 8 characters"},
      {{"--music", std::string(26, 'M')},
       "music setting \"" + std::string(26, 'M') + "\" is longer than 25 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.at(0) + " " + c.edit.at(1));
    std::vector<std::string> args = {"config", dir_.string()};
    args.insert(args.end(), c.edit.begin(), c.edit.end());
    const CommandRun run = world_.Host(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, "drex-host: " + c.error + "\n");
    // Both files are compared after each edit, so a change is reported under the edit that caused
    // it.
    EXPECT_EQ(ReadWholeFile(config_), records);
    EXPECT_EQ(ReadWholeFile(dir_ / "drex-host.conf"), settings);
  }
}

TEST(StatusCommandTest, OfAnEmptyInstallationAndOfNone) {
  HostWorld world;
  ASSERT_EQ(world.Init("ANN").status, 0);
  const CommandRun status = world.Host({"status", world.Dir("ANN").string()});
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.stdout_text, "installation of ANN <ann@localhost>, inbox " +
                                    world.Inbox("ANN").string() +
                                    "\nno games yet\nno turn waits in the inbox\n");
  EXPECT_EQ(status.stderr_text, "");

  // Each of these commands needs an installation and gives the same message without one. The check
  // after the loop shows that none of them creates the directory.
  for (const char* command : {"status", "run", "send", "config", "new"}) {
    SCOPED_TRACE(command);
    const CommandRun none = world.Host({command, world.Dir("BOB").string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.stderr_text, "drex-host: Not a drex-host installation (no drex-host.conf): " +
                                    world.Dir("BOB").string() + "\n");
  }
  EXPECT_FALSE(fs::exists(world.Dir("BOB")));
}

// A turn for a player the host has no address for waits in the outbox, and says how to give
// one; once given, send delivers it.
// A run in the game's window needs a display: without one the host says what to do, exits 1
// and the turn waits as it came.
TEST(MissingDisplayTest, RunWithoutKeysOrDisplayIsRefusedAndTheTurnWaits) {
  HostWorld world;
  // An ASSERT that fails inside the helper returns from the helper alone. This wrapper ends the
  // test as well, so it does not go on with half a game.
  ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(world));
  ASSERT_EQ(world.New("ANN", host_test::kNewGameOfTwo).status, 0);
  // Given no --keys, so the run would need a window.
  const CommandRun run = world.Host({"run", world.Dir("BOB").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text,
            "drex-host: No display for the game's window (DISPLAY and WAYLAND_DISPLAY are not "
            "set): give --keys FILE to run the game headless\n");
  // The turn must not have been handed to the game yet. The run with keys below then succeeds,
  // which shows that the refused one did not use the turn up.
  EXPECT_FALSE(fs::exists(world.Dir("BOB") / "drive" / "DREX" / "DREX-IN.DAT"));
  EXPECT_EQ(world.Run("BOB", host_test::MoveInColumn(2)).status, 0);
}

TEST(MissingAddressTest, TurnForAPlayerWithoutAnAddressWaitsForOne) {
  HostWorld world;
  ASSERT_EQ(world.Init("ANN").status, 0);
  const std::string ann = world.Dir("ANN").string();
  // The player is added by name alone, without "=ADDRESS", which creates the gap this test is
  // about.
  ASSERT_EQ(
      world.Host({"config", ann, "--add-player", "BOB", "--add-mail-system", "E,MYBBS,QWK,001"})
          .status,
      0);
  // Shared by two commands that frame it differently: new prints it indented under a general
  // message, and send prints it directly after the program name.
  const std::string problem =
      "no address for the player \"BOB\": give it with the option --address NAME=ADDRESS of "
      "drex-host config\n";

  const CommandRun started = world.New("ANN", kNewGameKeys);
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.stdout_text, "");
  EXPECT_EQ(started.stderr_text,
            "drex-host: Not every turn could be delivered; the outbox keeps them and the next "
            "drex-host command on this installation tries again:\n  " +
                problem);
  // The outbox holds a directory for each batch, and the messages lie inside. The empty folder
  // name in the second call lists the batch directory itself.
  const std::vector<fs::path> batches = HostWorld::MessagesIn(world.Dir("ANN"), "outbox");
  ASSERT_EQ(batches.size(), 1u);
  const std::vector<fs::path> kept = HostWorld::MessagesIn(batches[0], "");
  ASSERT_EQ(kept.size(), 1u);

  // The kept turn: its addressee's name, then the message.
  const std::string stored = ReadWholeFile(kept[0]);
  // Skips the first line, the addressee's name, which belongs to the outbox and not to the
  // message. The message delivered later is parsed from its first byte.
  const ParsedTurn waiting = ParseTurnMessage(stored.substr(stored.find('\n') + 1));
  // Has to be an ASSERT, because the turn is dereferenced below to get the game's identifier,
  // which the test takes from the message and does not know beforehand.
  ASSERT_TRUE(waiting.turn) << waiting.error;
  const CommandRun status = world.Host({"status", ann});
  EXPECT_NE(status.stdout_text.find("\nundelivered: game " + waiting.turn->gameIdent +
                                    " move 1 P to BOB\n"),
            std::string::npos)
      << status.stdout_text;

  const CommandRun unsent = world.Host({"send", ann});
  // A turn that stays undelivered makes send fail with status 1, although it reports its count of
  // 0 on standard output as usual.
  EXPECT_EQ(unsent.status, 1);
  EXPECT_EQ(unsent.stdout_text, "Delivered 0 turns\n");
  EXPECT_EQ(unsent.stderr_text, "drex-host: " + problem);

  // BOB's mail is reached as bob@example.org in the network folder.
  const fs::path bob_mail = world.root() / "bob-mail";
  // The Maildir has to exist before the turn is sent to it. With a link like the one init makes,
  // this player can receive mail without an installation.
  Maildir(bob_mail).Create();
  fs::create_symlink(bob_mail, world.network() / "bob@example.org");
  const CommandRun addressed = world.Host({"config", ann, "--address", "BOB=bob@example.org"});
  EXPECT_EQ(addressed.status, 0);
  EXPECT_NE(addressed.stdout_text.find("\nplayer address  BOB = bob@example.org\n"),
            std::string::npos)
      << addressed.stdout_text;

  // The turn was written before the address was known, so a delivery now shows that the address is
  // looked up when sending.
  const CommandRun sent = world.Host({"send", ann});
  EXPECT_EQ(sent.status, 0) << sent.stderr_text;
  EXPECT_EQ(sent.stdout_text, "Delivered 1 turn\n");
  EXPECT_EQ(sent.stderr_text, "");
  // The emptied batch directory has to be gone too, not just the message in it.
  EXPECT_TRUE(fs::is_empty(world.Dir("ANN") / "outbox"));
  const std::vector<fs::path> arrived = HostWorld::MessagesIn(bob_mail, "new");
  ASSERT_EQ(arrived.size(), 1u);
  const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(arrived[0]));
  ASSERT_TRUE(parsed.turn) << parsed.error;
  // Joins sender, addressee, move, kind and next player into one text, so a single failure shows
  // them all. The addressee is the address given through config.
  EXPECT_EQ(parsed.turn->from + " " + parsed.turn->to + " " + std::to_string(parsed.turn->move) +
                " " + HeaderLetterOf(parsed.turn->kind) + " " + parsed.turn->next,
            "ann@localhost bob@example.org 1 P BOB");
}

}  // namespace
}  // namespace drex_host
