// The outgoing record: three fields written over the first 1526 bytes of the file, and the
// cancel record.

#include "exchange/outgoing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "support/game_test.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

class OutgoingFileTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Writing the record does not create the directory, so it has to be there before a test
    // writes.
    fs::create_directory(dir_.path() / "DREX");
  }
  std::string Written() const { return test_support::ReadWholeFile(file_); }
  test_support::TempDir dir_;
  // Members are initialised in the order they are declared, so dir_ must stay above drive_ and
  // file_, which both take their path from it.
  test_support::ScopedEnv drive_{"DROPLINE_DRIVE", dir_.path().string()};
  fs::path file_ = dir_.path() / "DREX" / "DREX-OUT.DAT";
};

TEST_F(OutgoingFileTest, FieldsArePaddedOrCut) {
  struct Case {
    const char* what;
    std::string text, name, kind;
    std::string expected;
  };
  const std::string text1500(1500, 'T');
  // The widths are 1500 for the text, 25 for the name and 1 for the kind, 1526 together.
  // "A:B:STOP" has 8 characters and so is followed by 1492 spaces, and BOB by 22.
  const Case cases[] = {
      {"a short text and a three-letter name", "A:B:STOP", "BOB", "P",
       "A:B:STOP" + std::string(1492, ' ') + "BOB" + std::string(22, ' ') + "P"},
      {"1500 characters fill the text", text1500, "ANN", "R",
       text1500 + "ANN" + std::string(22, ' ') + "R"},
      {"the 1501st character is cut", text1500 + "X", "ANN", "R",
       text1500 + "ANN" + std::string(22, ' ') + "R"},
      {"a name of 25 characters, not trimmed first", "T", " BOB" + std::string(21, 'x'), "P",
       "T" + std::string(1499, ' ') + " BOB" + std::string(21, 'x') + "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins without the file, so the bytes compared come from this write alone.
    fs::remove(file_);
    WriteOutRecord(c.text, c.name, c.kind);
    EXPECT_EQ(Written(), c.expected);
  }
}

TEST_F(OutgoingFileTest, ALongerFileKeepsWhatFollowsTheRecord) {
  // The 1676 bytes are one record and 150 more. The write replaces the first 1526 in place and
  // must not truncate the file.
  const std::string old = std::string(1526, 'o') + std::string(150, 'k');
  test_support::WriteWholeFile(file_, old);
  WriteOutRecord("NEW", "ANN", "P");
  EXPECT_EQ(Written(), "NEW" + std::string(1497, ' ') + "ANN" + std::string(22, ' ') + "P" +
                           std::string(150, 'k'));
}

TEST_F(OutgoingFileTest, TheCancelRecordIsSpacesAndCThenTheRunEnds) {
  test_support::WriteWholeFile(file_, std::string(1676, 'o'));
  // Starts at a value the check below rejects, so a WriteCancelRecord that simply returned would
  // fail the test.
  int status = -1;
  try {
    WriteCancelRecord();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Written(), std::string(1525, ' ') + "C" + std::string(150, 'o'));
}

TEST_F(OutgoingFileTest, AMissingDirectoryIsAFatalErrorNamingTheFile) {
  fs::remove_all(dir_.path() / "DREX");
  try {
    WriteOutRecord("T", "ANN", "P");
    // Reached only if the write returns without throwing.
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Path not found");
    // The error carries the path in its DOS form, without the temporary directory that stands in
    // for the drive.
    EXPECT_EQ(error.path, "\\DREX\\DREX-OUT.DAT");
  }
}

}  // namespace
