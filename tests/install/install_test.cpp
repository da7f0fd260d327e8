// The game as a user installs, starts, installs again and removes it: `cmake --install` into a
// temporary prefix whose name holds characters the launcher entry must quote, the installed
// binary run from an empty directory, drives made by this version and by earlier ones, the
// uninstall over the install's manifest, and the command line without a display.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/help.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::ReadWholeFile;
using test_support::RunCommand;
using test_support::TempDir;

constexpr int kWatchdogSeconds = 60;
const std::string kNoWindow =
    "dropline: cannot open a window (no display found); to play without one, run headless "
    "with DROPLINE_KEYS=<key script>\n";
// A space, a dollar, a quote and a per cent sign: the launcher entry must quote and escape the
// path.
constexpr const char* kPrefixName = "my $HOME's 100% games";
// Two players, two names, Esc in the chooser, then "N": the panel has read (and so created)
// the configuration file.
constexpr const char* kTwoPlayersThenEsc =
    "key Enter\ntype ANNA\nkey Enter\ntype BORIS\nkey Enter\nkey Esc\nkey n\n";

// Every file below `root` (links included, followed into no directory), relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_symlink() || !it->is_directory()) {
      files.insert(it->path().lexically_relative(root).string());
    }
  }
  return files;
}

// A file's bytes, short enough to show in a failure: their size and hash.
std::string Bytes(const std::string& bytes) {
  return std::to_string(bytes.size()) + " bytes #" +
         std::to_string(std::hash<std::string>{}(bytes));
}

// What a drive holds, apart from a data directory inside it: each file's bytes (Bytes), each
// link's target after "-> ".
std::map<std::string, std::string> DriveContents(const fs::path& drive) {
  std::map<std::string, std::string> contents;
  for (const std::string& file : FilesBelow(drive)) {
    if (file.starts_with("data/")) continue;
    const fs::path path = drive / file;
    contents[file] =
        fs::is_symlink(path) ? "-> " + fs::read_symlink(path).string() : Bytes(ReadWholeFile(path));
  }
  return contents;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

fs::path DataOf(const fs::path& prefix) {
  return prefix / "share" / "dropline" / "data";
}

// What the install puts below its prefix: the game, the host, the pictures, the launcher entry
// and its description, the icons, the manual pages, the user unit of drex-host watch and the
// documents.
std::set<std::string> InstalledFiles() {
  std::set<std::string> files = {
      "bin/dropline",
      "bin/drex-host",
      "share/applications/dropline.desktop",
      "share/metainfo/invalid.dropline.Dropline.metainfo.xml",
      "share/dropline/screenshots/game.png",
      "share/man/man6/dropline.6.gz",
      "share/man/man6/drex-host.6.gz",
      "share/systemd/user/drex-host-watch@.service",
      "share/doc/dropline/copyright",
      "share/doc/dropline/changelog.gz",
      "share/dropline/data/DREX/CHARS.SET",
  };
  for (const char* band : {"001", "002", "003", "004"}) {
    files.insert(std::string("share/dropline/data/BOARD.") + band);
    files.insert(std::string("share/dropline/data/BUBBLE.") + band);
  }
  for (const char* face : {"ROBOT", "OWL", "KNIGHT", "WIZARD", "PIRATE", "CAT", "NPY", "NPH"}) {
    files.insert(std::string("share/dropline/data/") + face + ".FCE");
  }
  for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
    files.insert(std::string("share/icons/hicolor/") + size + "x" + size + "/apps/dropline.png");
  }
  return files;
}

// The installed game: once for the whole test binary, and again by the tests that use a prefix
// as ~/.local (the drive in <prefix>/share) and change it.
class InstalledGame : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<TempDir>();
    const CommandRun install = Install(Prefix());
    install_status_ = install.status;
    install_errors_ = install.stderr_text;
  }
  static void TearDownTestSuite() { root_.reset(); }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << install_errors_; }

  static fs::path Prefix() { return root_->path() / kPrefixName; }
  static fs::path Data() { return DataOf(Prefix()); }

  // Installs the build into `prefix` as its default component, the one every rule is in. The
  // component's manifest is written apart (the build's install_manifest.txt stays the user's
  // own); tests/CMakeLists.txt keeps two installs of these tests from running at once, so the
  // manifest read after an install is its own.
  static CommandRun Install(const fs::path& prefix, std::string* manifest = nullptr) {
    CommandRun install =
        RunCommand({DROPLINE_CMAKE_COMMAND, "--install", DROPLINE_BUILD_DIR, "--prefix",
                    prefix.string(), "--component", "Unspecified"},
                   {{"PATH", "/usr/bin:/bin"}}, root_->path(), {0, kWatchdogSeconds});
    if (manifest != nullptr) {
      *manifest = ReadWholeFile(fs::path(DROPLINE_BUILD_DIR) / "install_manifest_Unspecified.txt");
    }
    return install;
  }

  // The game installed in `prefix`, run as from a desktop: no drive named, keys from a script.
  static CommandRun RunInstalledFrom(const fs::path& prefix, const fs::path& cwd,
                                     std::map<std::string, std::string> env,
                                     const std::string& script) {
    TempDir keys_dir;
    const fs::path keys = keys_dir.path() / "keys.txt";
    test_support::WriteWholeFile(keys, script);
    env["DROPLINE_KEYS"] = keys.string();
    env["PATH"] = "/usr/bin:/bin";
    return RunCommand({(prefix / "bin" / "dropline").string()}, env, cwd, {0, kWatchdogSeconds});
  }
  static CommandRun RunInstalled(const fs::path& cwd, std::map<std::string, std::string> env,
                                 const std::string& script) {
    return RunInstalledFrom(Prefix(), cwd, std::move(env), script);
  }

  // A prefix of this test's own, installed, used as ~/.local: the drive the game makes is
  // <prefix>/share/dropline, around the data directory.
  struct HomePrefix {
    TempDir dir;
    fs::path prefix = dir.path() / ".local";
    fs::path drive = prefix / "share" / "dropline";
    std::string manifest;
    std::map<std::string, std::string> env() const {
      return {{"XDG_DATA_HOME", (prefix / "share").string()}};
    }
  };
  static void InstallHome(HomePrefix& home) {
    const CommandRun install = Install(home.prefix, &home.manifest);
    ASSERT_EQ(install.status, 0) << install.stderr_text;
  }
  static CommandRun RunHome(const HomePrefix& home, const std::string& script) {
    TempDir empty;
    return RunInstalledFrom(home.prefix, empty.path(), home.env(), script);
  }

 private:
  static inline std::unique_ptr<TempDir> root_;
  static inline int install_status_ = -1;
  static inline std::string install_errors_;
};

TEST_F(InstalledGame, PutsEachFileInItsPlaceAndListsEachInItsManifest) {
  HomePrefix home;
  ASSERT_NO_FATAL_FAILURE(InstallHome(home));
  EXPECT_EQ(FilesBelow(home.prefix), InstalledFiles());
  std::set<std::string> listed;
  for (const std::string& line : Lines(home.manifest)) {
    listed.insert(fs::relative(line, home.prefix).string());
  }
  EXPECT_EQ(listed, InstalledFiles());
  EXPECT_EQ(FilesBelow(Prefix()), InstalledFiles());
}

// The menu starts the game by its full path, quoted and escaped as desktop entries quote an
// argument of Exec, so that it needs no bin directory on PATH.
TEST_F(InstalledGame, LauncherEntryNamesTheInstalledGameByItsFullPath) {
  const fs::path entry = Prefix() / "share" / "applications" / "dropline.desktop";
  std::string expected =
      ReadWholeFile(fs::path(DROPLINE_SOURCE_DIR) / "packaging" / "dropline.desktop");
  const std::string exec = "\nExec=dropline\n";
  ASSERT_NE(expected.find(exec), std::string::npos);
  expected.replace(expected.find(exec), exec.size(),
                   "\nExec=\"" + Prefix().parent_path().string() +
                       "/my \\\\$HOME's 100%% games/bin/dropline\"\n");
  EXPECT_EQ(ReadWholeFile(entry), expected);

  TempDir home;
  const CommandRun validate =
      RunCommand({"/usr/bin/env", "desktop-file-validate", entry.string()},
                 {{"PATH", "/usr/bin:/bin"}, {"HOME", home.path().string()}}, home.path(),
                 {0, kWatchdogSeconds});
  EXPECT_EQ(validate.status, 0) << validate.stderr_text << " (desktop-file-utils, make test)";
  EXPECT_EQ(validate.stdout_text + validate.stderr_text, "");
}

// The user unit starts the installed host by its full path. systemd runs no program whose name
// holds a quote or a "$", so this prefix's goes as an argument to env, "$" and "%" doubled.
TEST_F(InstalledGame, UserUnitStartsTheInstalledHostByItsFullPath) {
  const fs::path unit = Prefix() / "share" / "systemd" / "user" / "drex-host-watch@.service";
  std::string expected =
      ReadWholeFile(fs::path(DROPLINE_SOURCE_DIR) / "packaging" / "drex-host-watch@.service");
  const std::string exec = "\nExecStart=drex-host watch %f\n";
  ASSERT_NE(expected.find(exec), std::string::npos);
  expected.replace(expected.find(exec), exec.size(),
                   "\nExecStart=/usr/bin/env \"" + Prefix().parent_path().string() +
                       "/my $$HOME's 100%% games/bin/drex-host\" watch %f\n");
  EXPECT_EQ(ReadWholeFile(unit), expected);

  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) return;  // systemd is not on this machine
  // An instance of the template, for an installation in /tmp/dropline-ann.
  TempDir dir;
  const fs::path instance = dir.path() / "drex-host-watch@tmp-dropline\\x2dann.service";
  fs::copy_file(unit, instance);
  fs::create_directory(dir.path() / "run");
  fs::permissions(dir.path() / "run", fs::perms::owner_all);
  const CommandRun verify =
      RunCommand({"/usr/bin/systemd-analyze", "verify", "--user", "--man=no", instance.string()},
                 {{"PATH", "/usr/bin:/bin"},
                  {"HOME", dir.path().string()},
                  {"XDG_RUNTIME_DIR", (dir.path() / "run").string()}},
                 dir.path(), {0, kWatchdogSeconds});
  EXPECT_EQ(verify.status, 0) << verify.stderr_text;
  EXPECT_EQ(verify.stdout_text + verify.stderr_text, "");
}

TEST_F(InstalledGame, MakesItsDriveUnderTheUserDataDirectoryAndWritesNothingElse) {
  TempDir empty;
  TempDir data;
  const CommandRun run =
      RunInstalled(empty.path(), {{"XDG_DATA_HOME", data.path().string()}}, kTwoPlayersThenEsc);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_TRUE(FilesBelow(empty.path()).empty());

  const fs::path drive = data.path() / "dropline";
  EXPECT_TRUE(fs::is_regular_file(drive / "DREX" / "DREX-CFG.DAT"));
  // The pictures are links to the shipped ones.
  for (const char* file : {"BOARD.001", "BUBBLE.004", "OWL.FCE", "DREX/CHARS.SET"}) {
    ASSERT_TRUE(fs::is_symlink(drive / file)) << file;
    EXPECT_EQ(fs::read_symlink(drive / file), Data() / file) << file;
  }

  // A picture the player put there in place of a shipped one stays, and a link that went missing
  // comes back at the next start.
  fs::remove(drive / "BOARD.002");
  fs::copy_file(Data() / "BOARD.002", drive / "BOARD.002");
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
  fs::copy(Data(), drive.path(), fs::copy_options::recursive);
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

// Installing again over a ~/.local install whose drive the player has used writes nothing on
// the drive: a picture of the player's own and the configuration stay as they were.
TEST_F(InstalledGame, InstallingAgainLeavesTheDriveAsThePlayerLeftIt) {
  HomePrefix home;
  ASSERT_NO_FATAL_FAILURE(InstallHome(home));
  CommandRun run = RunHome(home, kTwoPlayersThenEsc);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  fs::remove(home.drive / "BOARD.002");
  fs::copy_file(DataOf(home.prefix) / "BOARD.003", home.drive / "BOARD.002");
  const std::map<std::string, std::string> before = DriveContents(home.drive);
  ASSERT_TRUE(before.contains("DREX/DREX-CFG.DAT"));

  ASSERT_NO_FATAL_FAILURE(InstallHome(home));
  EXPECT_EQ(DriveContents(home.drive), before);
  run = RunHome(home, "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(DriveContents(home.drive), before);
}

// Earlier versions kept the shipped pictures in <prefix>/share/dropline and linked the drive to
// them there; the Debian package's upgrade leaves those links leading nowhere. The next start
// links them to the data directory; the player's own picture, a link of the player's to a file
// elsewhere and the configuration stay.
TEST_F(InstalledGame, ADriveLinkedToAnEarlierVersionsPicturesIsLinkedToTheDataDirectory) {
  TempDir data_home;
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", data_home.path().string()}};
  TempDir empty;
  CommandRun run = RunInstalled(empty.path(), env, kTwoPlayersThenEsc);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const fs::path drive = data_home.path() / "dropline";
  const fs::path earlier = Prefix() / "share" / "dropline";
  for (const std::string& file : FilesBelow(drive)) {
    if (!fs::is_symlink(drive / file)) continue;
    fs::remove(drive / file);
    fs::create_symlink(earlier / file, drive / file);
  }
  fs::remove(drive / "NPH.FCE");
  fs::create_symlink("/nonexistent/NPH.FCE", drive / "NPH.FCE");
  fs::remove(drive / "BOARD.002");
  fs::copy_file(Data() / "BOARD.003", drive / "BOARD.002");
  const fs::path own_face = data_home.path() / "OWL.FCE";
  fs::copy_file(Data() / "CAT.FCE", own_face);
  fs::remove(drive / "OWL.FCE");
  fs::create_symlink(own_face, drive / "OWL.FCE");
  std::map<std::string, std::string> expected = DriveContents(drive);
  ASSERT_EQ(expected["DREX/CHARS.SET"], "-> " + (earlier / "DREX" / "CHARS.SET").string());
  for (auto& [file, contents] : expected) {
    if (contents.starts_with("-> " + earlier.string()) || file == "NPH.FCE") {
      contents = "-> " + (Data() / file).string();
    }
  }

  run = RunInstalled(empty.path(), env, "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_EQ(DriveContents(drive), expected);
}

// An earlier version installed into ~/.local put the shipped files into the drive itself. Those
// that still hold the shipped bytes become links to the data directory; a picture the player
// changed and the configuration stay.
TEST_F(InstalledGame, AnEarlierHomeInstallsCopiesInTheDriveBecomeLinksAndTheChangedOnesStay) {
  HomePrefix home;
  ASSERT_NO_FATAL_FAILURE(InstallHome(home));
  CommandRun run = RunHome(home, kTwoPlayersThenEsc);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const std::map<std::string, std::string> made = DriveContents(home.drive);
  for (const auto& [file, contents] : made) {
    if (!contents.starts_with("-> ")) continue;
    fs::remove(home.drive / file);
    fs::copy_file(DataOf(home.prefix) / file, home.drive / file);
  }
  const std::string changed = ReadWholeFile(DataOf(home.prefix) / "BOARD.003");
  test_support::WriteWholeFile(home.drive / "BOARD.002", changed);

  run = RunHome(home, "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  std::map<std::string, std::string> expected = made;
  expected["BOARD.002"] = Bytes(changed);
  EXPECT_EQ(DriveContents(home.drive), expected);
}

// The uninstall removes every file the manifest lists and the game's own directories, and
// nothing of the player's drive: not the drive that a ~/.local install holds the data directory
// in, nor a file in it that an earlier version's manifest lists. Nor a file that a Debian
// package owns, as a stand-in dpkg-query says of one here.
TEST_F(InstalledGame, UninstallRemovesWhatTheManifestListsButNeverThePlayersDrive) {
  HomePrefix home;
  ASSERT_NO_FATAL_FAILURE(InstallHome(home));
  CommandRun run = RunHome(home, kTwoPlayersThenEsc);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  fs::remove(home.drive / "BOARD.002");
  test_support::WriteWholeFile(home.drive / "BOARD.002",
                               ReadWholeFile(DataOf(home.prefix) / "BOARD.003"));
  const std::map<std::string, std::string> drive = DriveContents(home.drive);
  const fs::path manifest = home.dir.path() / "install_manifest.txt";
  const fs::path earlier_entry = home.drive / "BOARD.002";
  const fs::path packaged = home.prefix / "bin" / "packaged";
  test_support::WriteWholeFile(packaged, "a package's file");
  test_support::WriteWholeFile(
      manifest, home.manifest + "\n" + earlier_entry.string() + "\n" + packaged.string() + "\n");
  const fs::path tools = home.dir.path() / "tools";
  fs::create_directory(tools);
  test_support::WriteWholeFile(
      tools / "dpkg-query",
      "#!/bin/sh\n"
      "shift\n"
      "for f; do case $f in */packaged) echo \"dropline: $f\";; esac; done\n");
  fs::permissions(tools / "dpkg-query", fs::perms::owner_all);

  const fs::path script = fs::path(DROPLINE_SOURCE_DIR) / "packaging" / "uninstall.cmake";
  std::map<std::string, std::string> env = home.env();
  env["PATH"] = tools.string() + ":/usr/bin:/bin";
  const CommandRun uninstall =
      RunCommand({DROPLINE_CMAKE_COMMAND, "-DMANIFEST=" + manifest.string(), "-P", script.string()},
                 env, home.dir.path(), {0, kWatchdogSeconds});
  ASSERT_EQ(uninstall.status, 0) << uninstall.stderr_text;
  EXPECT_NE(uninstall.stdout_text.find("-- Kept, on the player's drive: " + earlier_entry.string() +
                                       "\n"),
            std::string::npos)
      << uninstall.stdout_text;
  EXPECT_NE(uninstall.stdout_text.find("-- Kept, a Debian package's: " + packaged.string() + "\n"),
            std::string::npos)
      << uninstall.stdout_text;

  std::set<std::string> left = {"bin/packaged"};
  for (const auto& [file, contents] : drive) left.insert("share/dropline/" + file);
  EXPECT_EQ(FilesBelow(home.prefix), left);
  EXPECT_EQ(DriveContents(home.drive), drive);
  EXPECT_FALSE(fs::exists(DataOf(home.prefix)));
  EXPECT_FALSE(fs::exists(home.prefix / "share" / "doc" / "dropline"));
  // Directories shared with other programs stay, empty or not.
  EXPECT_TRUE(fs::is_directory(home.prefix / "bin"));

  // Without a manifest there is nothing to remove, and it says so.
  const CommandRun missing =
      RunCommand({DROPLINE_CMAKE_COMMAND, "-DMANIFEST=" + (home.dir.path() / "none.txt").string(),
                  "-P", script.string()},
                 env, home.dir.path(), {0, kWatchdogSeconds});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.stderr_text.find("Nothing to uninstall"), std::string::npos)
      << missing.stderr_text;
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
  EXPECT_EQ(ReadWholeFile(drive / "PICTURES" / "BOARD.001"), ReadWholeFile(Data() / "BOARD.001"));
  EXPECT_EQ(ReadWholeFile(drive / "DREX" / "CHARS.SET"),
            ReadWholeFile(Data() / "DREX" / "CHARS.SET"));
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
