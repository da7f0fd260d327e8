/*
 * Checks fixed-length record files and the mapping of host errors to DOS messages, using real
 * files in a temporary directory. Each test opens a file by its DOS path, which is resolved inside
 * the directory that DROPLINE_DRIVE names, then compares what the handle returns with the bytes
 * found on the host. Open files are shared state that CloseAll closes together, so the fixture
 * calls it after each test. Failures are expected as a FatalError holding a message and the DOS
 * path.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::ScopedEnv;
using test_support::TempDir;

// Runs `action` and returns the FatalError it throws; fails the test if it throws none.
FatalError FatalErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "no FatalError thrown";
  return {};
}

void ExpectFatal(const std::function<void()>& action, const std::string& message,
                 const std::string& path) {
  const FatalError error = FatalErrorOf(action);
  EXPECT_EQ(error.message, message);
  EXPECT_EQ(error.path, path);
}

// A fresh drive with an empty DREX directory; every file is closed afterwards.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(drex()); }
  // CloseAll runs while the drive directory still exists, since members are destroyed after
  // TearDown. A FatalError from closing is dropped here, so the checks in the test body decide the
  // result.
  void TearDown() override {
    try {
      RecordFile::CloseAll();
    } catch (const FatalError&) {
    }
  }
  fs::path drex() const { return drive_.path() / "DREX"; }

  // Declared before env_, whose initialiser reads drive_.path(); members are built in this order
  // and destroyed in reverse.
  TempDir drive_;
  ScopedEnv env_{"DROPLINE_DRIVE", drive_.path().string()};
};

TEST_F(RecordFileTest, ANewFileIsCreatedEmptyAndReadsAsNulBytes) {
  const RecordFile file = RecordFile::Open("\\DREX\\NEW.DAT", 80);
  EXPECT_TRUE(fs::exists(drex() / "NEW.DAT"));
  EXPECT_EQ(file.Read(1), std::string(80, '\0'));
  EXPECT_EQ(file.Length(), 0);
  EXPECT_EQ(file.recordLength(), 80);
  EXPECT_EQ(fs::file_size(drex() / "NEW.DAT"), 0u);  // reading changes nothing
}

TEST_F(RecordFileTest, WritingPastTheEndFillsTheGapWithNulBytes) {
  const RecordFile file = RecordFile::Open("\\DREX\\GAP.DAT", 80);
  // Record 3 starts at byte (3 - 1) * 80 = 160, so the two skipped records become 160 NUL bytes,
  // while the written record itself is padded with spaces.
  file.Write(3, "ABC");
  const std::string record3 = "ABC" + std::string(77, ' ');
  EXPECT_EQ(file.Length(), 240);
  EXPECT_EQ(ReadWholeFile(drex() / "GAP.DAT"), std::string(160, '\0') + record3);
  EXPECT_EQ(file.Read(3), record3);
  EXPECT_EQ(file.Read(2), std::string(80, '\0'));
}

TEST_F(RecordFileTest, RecordsArePaddedOrCutAndRewrittenInPlace) {
  const RecordFile file = RecordFile::Open("\\DREX\\PAD.DAT", 10);
  file.Write(1, "0123456789-cut-off");
  // An empty string still writes a whole record, ten spaces here. The later rewrite of record 2
  // leaves record 3 at byte 20.
  file.Write(2, "");
  file.Write(3, "three");
  file.Write(2, "two");
  EXPECT_EQ(ReadWholeFile(drex() / "PAD.DAT"), "0123456789two       three     ");
}

TEST_F(RecordFileTest, AShortLastRecordIsCompletedWithNulBytes) {
  test_support::WriteWholeFile(drex() / "SHORT.DAT", std::string(100, 'x'));
  // The lower-case path must reach SHORT.DAT; a new empty file would have length 0.
  const RecordFile file = RecordFile::Open("\\drex\\short.dat", 80);
  EXPECT_EQ(file.Length(), 100);
  EXPECT_EQ(file.Read(2), std::string(20, 'x') + std::string(60, '\0'));
  EXPECT_EQ(ReadWholeFile(drex() / "SHORT.DAT"), std::string(100, 'x'));
}

TEST_F(RecordFileTest, CloseAllFlushesEveryFileAndRetiresTheHandles) {
  const RecordFile first = RecordFile::Open("\\DREX\\ONE.DAT", 4);
  const RecordFile second = RecordFile::Open("\\DREX\\TWO.DAT", 4);
  first.Write(1, "one");
  second.Write(2, "two");
  RecordFile::CloseAll();

  EXPECT_EQ(ReadWholeFile(drex() / "ONE.DAT"), "one ");
  // Reopening before the old handles are tried means a file is open that a stale handle could hit
  // by mistake. Their errors carry no path.
  EXPECT_EQ(RecordFile::Open("\\DREX\\TWO.DAT", 4).Read(2), "two ");
  // A handle from before CloseAll never reaches a file opened after it.
  ExpectFatal([&] { first.Read(1); }, "Bad file number", "");
  ExpectFatal([&] { second.Write(1, "x"); }, "Bad file number", "");
  ExpectFatal([&] { first.Length(); }, "Bad file number", "");
}

TEST_F(RecordFileTest, OpenFailuresNameTheFaultAndTheDosPath) {
  test_support::WriteWholeFile(drex() / "PLAIN.TXT", "");
  fs::create_directory(drex() / "SUBDIR");
  ExpectFatal([] { RecordFile::Open("\\NOPE\\X.DAT", 80); }, "Path not found", "\\NOPE\\X.DAT");
  ExpectFatal([] { RecordFile::Open("\\DREX\\PLAIN.TXT\\X.DAT", 80); }, "Path not found",
              "\\DREX\\PLAIN.TXT\\X.DAT");
  ExpectFatal([] { RecordFile::Open("\\DREX\\SUBDIR", 80); }, "Permission denied",
              "\\DREX\\SUBDIR");
  EXPECT_FALSE(fs::exists(drive_.path() / "NOPE"));
}

TEST_F(RecordFileTest, RecordNumbersBelowOneOrTooLargeAreRejected) {
  const RecordFile file = RecordFile::Open("\\DREX\\NUM.DAT", 80);
  // LONG_MAX / 80 + 2 is the smallest record number whose start, (n - 1) * 80, no longer fits in a
  // long, so a check for n < 1 alone is not enough.
  for (const long n : {0L, -1L, LONG_MAX, LONG_MAX / 80 + 2}) {
    ExpectFatal([&] { file.Read(n); }, "Bad record number", "\\DREX\\NUM.DAT");
    ExpectFatal([&] { file.Write(n, "x"); }, "Bad record number", "\\DREX\\NUM.DAT");
  }
  EXPECT_EQ(file.Length(), 0);
}

TEST_F(RecordFileTest, WritingToAFullDeviceIsDiskFull) {
  // On Linux each write to /dev/full fails with ENOSPC. The error has to come out of Write itself,
  // not wait for CloseAll.
  fs::create_symlink("/dev/full", drex() / "FULL.DAT");
  const RecordFile file = RecordFile::Open("\\DREX\\FULL.DAT", 80);
  ExpectFatal([&] { file.Write(1, "record"); }, "Disk full", "\\DREX\\FULL.DAT");
}

// A real file system that runs out of space: a tiny tmpfs, where mounting is allowed.
class SmallDiskTest : public RecordFileTest {
 protected:
  // The base SetUp comes first because it creates the directory used as the mount point. When the
  // test is skipped TearDown still runs, so mounted_ stays false until the mount has succeeded.
  void SetUp() override {
    RecordFileTest::SetUp();
    if (::mount("tmpfs", drex().c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  // The files are closed first, as a file system with open files can't be unmounted; the unmount
  // in turn comes before the temporary directory is destroyed.
  void TearDown() override {
    RecordFileTest::TearDown();
    if (mounted_) ::umount(drex().c_str());
  }
  bool mounted_ = false;
};

TEST_F(SmallDiskTest, AFullDiskIsReportedAndLeavesOnlyWholeRecords) {
  constexpr int kLength = 1000;  // not a multiple of the page size, so a record can straddle
  const RecordFile file = RecordFile::Open("\\DREX\\BIG.DAT", kLength);
  long written = 0;
  FatalError error;
  try {
    // A hundred records need 100000 bytes and the disk has 16384, so some Write must fail. If all
    // of it went to data, 16 records would fit and record 17 would stop after 384 bytes.
    for (long n = 1; n <= 100; ++n) {
      file.Write(n, std::string(kLength, static_cast<char>('A' + n % 26)));
      // Reached only when Write returns, so it holds the number of the last whole record.
      written = n;
    }
  } catch (const FatalError& thrown) {
    error = thrown;
  }
  EXPECT_EQ(error.message, "Disk full");
  EXPECT_EQ(error.path, "\\DREX\\BIG.DAT");
  ASSERT_GT(written, 0);
  ASSERT_LT(written, 100);
  // The failed record is not left half-written; every record before it is intact.
  EXPECT_EQ(file.Length(), written * kLength);
  for (long n = 1; n <= written; ++n) {
    EXPECT_EQ(file.Read(n), std::string(kLength, static_cast<char>('A' + n % 26))) << n;
  }
}

TEST(DosErrorTest, HostErrorsBecomeDosMessages) {
  struct Case {
    int errno_value;
    bool must_exist;
    const char* message;
  };
  // ENOENT is the one value listed with both settings of must_exist: with true the file itself
  // counts as missing, with false its path does.
  const Case cases[] = {
      {ENOENT, true, "File not found"},    {ENOENT, false, "Path not found"},
      {ENOTDIR, true, "Path not found"},   {ENOSPC, false, "Disk full"},
      {EDQUOT, false, "Disk full"},        {EACCES, false, "Permission denied"},
      {EROFS, false, "Permission denied"}, {EISDIR, true, "Permission denied"},
      {EIO, false, "Device I/O error"},    {EBADF, false, "Bad file number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DosErrorMessage(c.errno_value, c.must_exist), c.message) << c.errno_value;
    ExpectFatal([&] { platform::ThrowDosError(c.errno_value, "\\A\\B", c.must_exist); }, c.message,
                "\\A\\B");
  }
}

TEST(DosErrorTest, AMissingFileInAMissingDirectoryIsPathNotFound) {
  TempDir dir;
  // The host path in the last argument separates two cases that share ENOENT and must_exist: here
  // its parent directory exists, in the next call it does not.
  ExpectFatal([&] { platform::ThrowDosError(ENOENT, "\\X.FCE", true, dir.path() / "X.FCE"); },
              "File not found", "\\X.FCE");
  ExpectFatal(
      [&] { platform::ThrowDosError(ENOENT, "\\NO\\X.FCE", true, dir.path() / "NO" / "X.FCE"); },
      "Path not found", "\\NO\\X.FCE");
}

}  // namespace
