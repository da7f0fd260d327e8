#include "platform/dos_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScopedCwd;
using test_support::ScopedEnv;
using test_support::TempDir;

// A drive holding drex/chars.set, a directory with three spellings of one name and a file
// whose name has a code page 437 letter.
class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "drex");
    test_support::WriteWholeFile(root() / "drex" / "chars.set", "glyphs");
    for (const char* name : {"Mixed", "MIXED", "mixed"}) fs::create_directory(root() / name);
    test_support::WriteWholeFile(root() / "drex" / "caf\x82", "");
  }
  const fs::path& root() const { return drive_.path(); }

  TempDir drive_;
  ScopedEnv env_{"DROPLINE_DRIVE", drive_.path().string()};
};

struct AbsoluteCase {
  const char* dos_path;
  const char* under_root;  // the expected host path below the drive root
};

TEST_F(DosDriveTest, AbsolutePathsResolveBelowTheDriveRoot) {
  const AbsoluteCase cases[] = {
      {"\\DREX\\CHARS.SET", "drex/chars.set"},
      {"C:\\DREX\\CHARS.SET", "drex/chars.set"},
      {"z:/Drex/Chars.Set", "drex/chars.set"},
      {"\\drex\\chars.set", "drex/chars.set"},
      {"\\\\DREX\\.\\\\CHARS.SET", "drex/chars.set"},             // empty and "." parts
      {"\\DREX\\", "drex"},                                       // trailing separator
      {"\\DREX\\..\\..\\..\\DREX\\CHARS.SET", "drex/chars.set"},  // ".." stops at the root
      {"\\DREX\\NEW.DAT", "drex/NEW.DAT"},                        // a new file keeps its spelling
      {"\\NOPE\\Sub\\chars.set", "NOPE/Sub/chars.set"},           // nothing below a missing part
      {"\\MIXED", "MIXED"},                                       // the exact name first
      {"\\Mixed", "Mixed"},
      {"\\mixed", "mixed"},
      {"\\mIxEd", "MIXED"},  // else the smallest name
      {"\\DREX\\CAF\x82", "drex/caf\x82"},
      {"\\DREX\\CAF\x90", "drex/CAF\x90"},  // only ASCII letters fold
  };
  for (const AbsoluteCase& c : cases) {
    EXPECT_EQ(platform::ResolveDosPath(c.dos_path), root() / c.under_root) << c.dos_path;
  }
  // A DOS name ends at a NUL byte.
  EXPECT_EQ(platform::ResolveDosPath(std::string_view("\\DREX\\CHARS.SET\0X", 17)),
            root() / "drex/chars.set");
}

// What lstat said of the last part comes back only when that part was found under its own
// name: a link is reported as the link, and an earlier answer never stays.
TEST_F(DosDriveTest, TheLastEntryIsReportedOnlyWhenFoundUnderItsOwnName) {
  fs::create_symlink("chars.set", root() / "drex" / "link");
  struct Case {
    const char* dos_path;
    bool reported;
    mode_t type;  // of the entry reported
  };
  const Case cases[] = {
      {"\\drex\\chars.set", true, S_IFREG}, {"\\drex", true, S_IFDIR},
      {"\\drex\\link", true, S_IFLNK},      {"\\DREX\\CHARS.SET", false, 0},
      {"\\drex\\CHARS.SET", false, 0},      {"\\drex\\new.dat", false, 0},
      {"\\nope\\chars.set", false, 0},      {"\\", false, 0},
  };
  for (const Case& c : cases) {
    struct stat earlier {};
    std::optional<struct stat> entry = earlier;
    const fs::path resolved = platform::ResolveDosPath(c.dos_path, entry);
    EXPECT_EQ(resolved, platform::ResolveDosPath(c.dos_path)) << c.dos_path;
    ASSERT_EQ(entry.has_value(), c.reported) << c.dos_path;
    if (!entry) continue;
    struct stat expected {};
    ASSERT_EQ(::lstat(resolved.c_str(), &expected), 0) << c.dos_path;
    EXPECT_EQ(entry->st_mode & S_IFMT, c.type) << c.dos_path;
    EXPECT_EQ(entry->st_ino, expected.st_ino) << c.dos_path;
    EXPECT_EQ(entry->st_size, expected.st_size) << c.dos_path;
  }
}

TEST_F(DosDriveTest, RelativePathsResolveFromTheCurrentDirectory) {
  const ScopedCwd cwd(root() / "drex");
  EXPECT_EQ(platform::ResolveDosPath("CHARS.SET"), fs::path("chars.set"));
  EXPECT_EQ(platform::ResolveDosPath("C:CHARS.SET"), fs::path("chars.set"));
  EXPECT_EQ(platform::ResolveDosPath(".\\CHARS.SET"), fs::path("chars.set"));
  EXPECT_EQ(platform::ResolveDosPath("..\\Drex\\Chars.Set"), fs::path("../drex/chars.set"));
  EXPECT_EQ(platform::ResolveDosPath("SUB\\..\\CHARS.SET"), fs::path("chars.set"));
  EXPECT_EQ(platform::ResolveDosPath("NEW.DAT"), fs::path("NEW.DAT"));
  EXPECT_EQ(platform::ResolveDosPath(""), fs::path("."));
}

TEST(DriveRootTest, ComesFromTheEnvironmentElseTheCurrentDirectory) {
  TempDir dir;
  {
    const ScopedEnv env("DROPLINE_DRIVE", dir.path().string());
    EXPECT_EQ(platform::DriveRoot(), dir.path());
  }
  const ScopedCwd cwd(dir.path());
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    const ScopedEnv env("DROPLINE_DRIVE", value);
    EXPECT_EQ(fs::canonical(platform::DriveRoot()), fs::canonical(dir.path()));
    // With no drive set, an absolute DOS path lands in the current directory.
    EXPECT_EQ(fs::canonical(platform::ResolveDosPath("\\")), fs::canonical(dir.path()));
  }
}

}  // namespace
