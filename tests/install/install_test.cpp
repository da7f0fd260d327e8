// The game as a user installs and starts it: `cmake --install` into a temporary prefix, then
// the installed binary run from an empty directory, and the command line without a display.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/help.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::RunCommand;
using test_support::TempDir;

constexpr int kWatchdogSeconds = 60;
const std::string kNoWindow =
    "dropline: cannot open a window (no display found); to play without one, run headless "
    "with DROPLINE_KEYS=<key script>\n";

// Every file below `root`, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// The installed game, once for the whole test binary.
class InstalledGame : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDir>();
    const CommandRun install =
        RunCommand({DROPLINE_CMAKE_COMMAND, "--install", DROPLINE_BUILD_DIR, "--prefix",
                    prefix_->path().string()},
                   {{"PATH", "/usr/bin:/bin"}}, prefix_->path(), {0, kWatchdogSeconds});
    install_status_ = install.status;
    install_errors_ = install.stderr_text;
  }
  static void TearDownTestSuite() { prefix_.reset(); }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << install_errors_; }

  static fs::path Prefix() { return prefix_->path(); }

  // The installed game, run as from a desktop: no drive named, keys from a script.
  static CommandRun RunInstalled(const fs::path& cwd, std::map<std::string, std::string> env,
                                 const std::string& script) {
    TempDir keys_dir;
    const fs::path keys = keys_dir.path() / "keys.txt";
    test_support::WriteWholeFile(keys, script);
    env["DROPLINE_KEYS"] = keys.string();
    env["PATH"] = "/usr/bin:/bin";
    return RunCommand({(Prefix() / "bin" / "dropline").string()}, env, cwd, {0, kWatchdogSeconds});
  }

 private:
  static inline std::unique_ptr<TempDir> prefix_;
  static inline int install_status_ = -1;
  static inline std::string install_errors_;
};

TEST_F(InstalledGame, PutsEachFileInItsPlaceAndNothingElse) {
  std::set<std::string> expected = {
      "bin/dropline",
      "bin/drex-host",
      "share/applications/dropline.desktop",
      "share/man/man6/dropline.6.gz",
      "share/man/man6/drex-host.6.gz",
      "share/doc/dropline/copyright",
      "share/doc/dropline/changelog.gz",
      "share/dropline/DREX/CHARS.SET",
  };
  for (const char* band : {"001", "002", "003", "004"}) {
    expected.insert(std::string("share/dropline/BOARD.") + band);
    expected.insert(std::string("share/dropline/BUBBLE.") + band);
  }
  for (const char* face : {"ROBOT", "OWL", "KNIGHT", "WIZARD", "PIRATE", "CAT", "NPY", "NPH"}) {
    expected.insert(std::string("share/dropline/") + face + ".FCE");
  }
  for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
    expected.insert(std::string("share/icons/hicolor/") + size + "x" + size + "/apps/dropline.png");
  }
  std::set<std::string> installed = FilesBelow(Prefix());
  // The metainfo file's name is the component's id.
  std::set<std::string> metainfo;
  for (const std::string& file : installed) {
    if (file.starts_with("share/metainfo/")) metainfo.insert(file);
  }
  ASSERT_EQ(metainfo.size(), 1u);
  EXPECT_TRUE(metainfo.begin()->ends_with(".metainfo.xml")) << *metainfo.begin();
  installed.erase(*metainfo.begin());
  EXPECT_EQ(installed, expected);
}

TEST_F(InstalledGame, MakesItsDriveUnderTheUserDataDirectoryAndWritesNothingElse) {
  TempDir empty;
  TempDir data;
  // Two players, two names, Esc in the chooser, then "N": the panel has read (and so created)
  // the configuration file.
  const std::string script =
      "key Enter\ntype ANNA\nkey Enter\ntype BORIS\nkey Enter\nkey Esc\nkey n\n";
  const CommandRun run =
      RunInstalled(empty.path(), {{"XDG_DATA_HOME", data.path().string()}}, script);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_TRUE(FilesBelow(empty.path()).empty());

  const fs::path drive = data.path() / "dropline";
  EXPECT_TRUE(fs::is_regular_file(drive / "DREX" / "DREX-CFG.DAT"));
  // The pictures are links to the shipped ones.
  const fs::path shipped = Prefix() / "share" / "dropline";
  for (const char* file : {"BOARD.001", "BUBBLE.004", "OWL.FCE", "DREX/CHARS.SET"}) {
    ASSERT_TRUE(fs::is_symlink(drive / file)) << file;
    EXPECT_EQ(fs::read_symlink(drive / file), shipped / file) << file;
  }

  // A picture the player put in place of a shipped one stays, and a link that went missing
  // comes back at the next start.
  fs::remove(drive / "BOARD.002");
  fs::copy_file(shipped / "BOARD.002", drive / "BOARD.002");
  fs::remove(drive / "NPH.FCE");
  const CommandRun again =
      RunInstalled(empty.path(), {{"XDG_DATA_HOME", data.path().string()}}, "key Esc\n");
  EXPECT_EQ(again.status, 0) << again.stderr_text;
  EXPECT_FALSE(fs::is_symlink(drive / "BOARD.002"));
  EXPECT_TRUE(fs::is_symlink(drive / "NPH.FCE"));
}

TEST_F(InstalledGame, WithoutXdgDataHomeTheDriveIsInTheHomeDirectory) {
  TempDir empty;
  TempDir home;
  const CommandRun run = RunInstalled(empty.path(), {{"HOME", home.path().string()}}, "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_TRUE(fs::is_directory(home.path() / ".local" / "share" / "dropline" / "DREX"));
  EXPECT_TRUE(FilesBelow(empty.path()).empty());
}

TEST_F(InstalledGame, DroplineDriveAndPicturesInTheCurrentDirectoryStillDecide) {
  TempDir data;
  TempDir drive;
  fs::copy(Prefix() / "share" / "dropline", drive.path(), fs::copy_options::recursive);
  // Named by DROPLINE_DRIVE, run from elsewhere: the pictures are looked for in the current
  // directory, as ever, so this one fails naming the first picture.
  TempDir elsewhere;
  CommandRun run = RunInstalled(
      elsewhere.path(),
      {{"XDG_DATA_HOME", data.path().string()}, {"DROPLINE_DRIVE", drive.path().string()}},
      "key Esc\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "dropline: File not found: BOARD.001\n");
  EXPECT_FALSE(fs::exists(data.path() / "dropline"));
  // Started in a folder that holds the pictures, that folder is the drive.
  run = RunInstalled(drive.path(), {{"XDG_DATA_HOME", data.path().string()}}, "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_TRUE(fs::is_directory(drive.path() / "DREX"));
  EXPECT_FALSE(fs::exists(data.path() / "dropline"));
}

// The installed host finds the game beside itself and the pictures where the game keeps them,
// and an installation made from them holds what the game reads.
TEST_F(InstalledGame, HostMakesAnInstallationFromTheInstalledGame) {
  TempDir work;
  const CommandRun run =
      RunCommand({(Prefix() / "bin" / "drex-host").string(), "init", (work.path() / "ann").string(),
                  "--user", "ann", "--network", (work.path() / "net").string()},
                 {{"PATH", "/usr/bin:/bin"}, {"HOME", work.path().string()}}, work.path(),
                 {0, kWatchdogSeconds});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "Made an installation for ANN <ann@localhost> in " +
                                 (work.path() / "ann").string() + "\n");
  const fs::path drive = work.path() / "ann" / "drive";
  EXPECT_EQ(test_support::ReadWholeFile(drive / "PICTURES" / "BOARD.001"),
            test_support::ReadWholeFile(Prefix() / "share" / "dropline" / "BOARD.001"));
  EXPECT_EQ(test_support::ReadWholeFile(drive / "DREX" / "CHARS.SET"),
            test_support::ReadWholeFile(Prefix() / "share" / "dropline" / "DREX" / "CHARS.SET"));
  EXPECT_TRUE(fs::is_regular_file(drive / "FACES" / "NPH.FCE"));
}

// The options answer on standard output with status 0, with no display and nothing else in the
// environment; an argument that is no option is refused with status 2 and the usage on standard
// error. After the mail prefix every argument is the prefix's. Without a display and a key
// script the game says only its own word.
TEST(CommandLine, OptionsUsageErrorsAndNoDisplay) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string stdout_text;
    std::string stderr_text;
  };
  const std::string usage_error = "dropline: unknown option ";
  const std::vector<Case> cases = {
      {{"--help"}, 0, HelpText(), ""},
      {{"-h"}, 0, HelpText(), ""},
      {{"--mute", "--help", "x"}, 0, HelpText(), ""},
      {{"--version"}, 0, VersionText(), ""},
      {{"-V"}, 0, VersionText(), ""},
      {{"-x"}, 2, "", usage_error + "-x\n" + UsageText()},
      {{"--HELP"}, 2, "", usage_error + "--HELP\n" + UsageText()},
      {{"--mute", "-\x1b[2J", "./"}, 2, "", usage_error + "-\\x1B[2J\n" + UsageText()},
      {{"x", "-h"}, 1, "", "dropline: File not found: X -HBOARD.001\n"},
  };
  TempDir empty;
  const std::string binary = test_support::GameBinary().string();
  for (const Case& c : cases) {
    std::vector<std::string> command = {binary};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const CommandRun run =
        RunCommand(command, {{"DROPLINE_KEYS", "/dev/null"}}, empty.path(), {0, kWatchdogSeconds});
    EXPECT_EQ(run.status, c.status) << c.args.front();
    EXPECT_EQ(run.stdout_text, c.stdout_text) << c.args.front();
    EXPECT_EQ(run.stderr_text, c.stderr_text) << c.args.front();
  }
  EXPECT_TRUE(std::regex_match(VersionText(), std::regex("dropline [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << VersionText();
  EXPECT_TRUE(UsageText().starts_with("Usage: dropline"));

  const CommandRun run =
      RunCommand({binary}, {{"PATH", "/usr/bin:/bin"}, {"HOME", empty.path().string()}},
                 empty.path(), {0, kWatchdogSeconds});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, kNoWindow);
  EXPECT_EQ(run.stdout_text, "");
}

}  // namespace
