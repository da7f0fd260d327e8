// The golden-file helpers themselves: what their failure messages say, which side files they
// write and remove, and what DROPLINE_UPDATE_GOLDEN=1 does.

#include "support/golden.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/png/png_file.h"
#include "support/case_names.h"
#include "support/headless_session.h"
#include "support/temp_drive.h"

namespace {

using test_support::GoldenPath;
using test_support::NamedField;

// A 16-byte record: an 8-byte name, a colour byte, three unnamed bytes, a 4-byte score.
constexpr NamedField kFields[] = {{"name", 0, 8}, {"colour", 8, 1}, {"score", 12, 4}};
// The explicit lengths keep the NUL bytes: a plain literal would end at the first one. 8 + 1 + 3 +
// 4 bytes make the 16 that the offsets in kFields assume. The case table below calls With() while
// it is being initialised, so this definition has to stay above it.
const std::string kRecord =
    std::string("ANNA\0\0\0\0", 8) + "\x0C" + std::string(3, '\0') + "\x01\x02\x03\x04";

// Overwrites bytes in a copy of kRecord, so With(3, "E") turns ANNA into ANNE and leaves the
// length at 16. That holds only while offset plus the size of the new bytes stays within 16;
// beyond that the record would grow and the case would test a length difference as well.
std::string With(std::size_t offset, const std::string& bytes) {
  std::string record = kRecord;
  return record.replace(offset, bytes.size(), bytes);
}

// One altered record and the exact text expected for it. The text goes from the differing field or
// gap, to the first differing offset, to the lengths if they differ. A record cut to 14 bytes
// shows the two bytes left of "score" and reports offset 14, the first byte it lacks.
struct RecordCase {
  const char* what;
  std::string actual;
  std::string message;  // empty: the records are equal
};

// clang-format off
const RecordCase kRecordCases[] = {
    {"equal", kRecord, ""},
    {"inside a named field", With(3, "E"),
     "field \"name\" (offset 0, width 8) differ: expected \"ANNA\\x00\\x00\\x00\\x00\", "
     "got \"ANNE\\x00\\x00\\x00\\x00\"\n"
     "first differing byte at offset 3"},
    {"code page byte in a one-byte field", With(8, "\xE4"),
     "field \"colour\" (offset 8, width 1) differ: expected \"\\x0C\", got \"\\xE4\"\n"
     "first differing byte at offset 8"},
    {"quote and backslash", With(0, "A\\\"B"),
     "field \"name\" (offset 0, width 8) differ: expected \"ANNA\\x00\\x00\\x00\\x00\", "
     "got \"A\\\\\\\"B\\x00\\x00\\x00\\x00\"\n"
     "first differing byte at offset 1"},
    {"unnamed bytes between fields", With(10, "x"),
     "bytes 9..11 (no field) differ: expected \"\\x00\\x00\\x00\", got \"\\x00x\\x00\"\n"
     "first differing byte at offset 10"},
    {"longer: unnamed bytes at the end", kRecord + std::string("\xE4\0", 2),
     "bytes 16..17 (no field) differ: expected \"\", got \"\\xE4\\x00\"\n"
     "first differing byte at offset 16\n"
     "length differs: expected 16 bytes, got 18"},
    {"shorter: cut inside a field", kRecord.substr(0, 14),
     "field \"score\" (offset 12, width 4) differ: expected \"\\x01\\x02\\x03\\x04\", "
     "got \"\\x01\\x02\"\n"
     "first differing byte at offset 14\n"
     "length differs: expected 16 bytes, got 14"},
};
// clang-format on

class RecordsEqualTest : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordsEqualTest, MessageNamesTheFieldAndShowsItsBytes) {
  const RecordCase& c = GetParam();
  const testing::AssertionResult result = test_support::RecordsEqual(kRecord, c.actual, kFields);
  // AssertionResult converts to bool only explicitly, hence the cast. Equal records must also give
  // an empty message, which the next check covers.
  EXPECT_EQ(static_cast<bool>(result), c.message.empty());
  EXPECT_EQ(result.message(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Golden, RecordsEqualTest, testing::ValuesIn(kRecordCases),
                         test_support::NameFromWhat());

// A golden name of this process and test, and the removal of every file made under it.
class GoldenFilesTest : public testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early. A test makes only some of these files, and
  // the error_code overload keeps a failed removal from throwing out of a destructor.
  ~GoldenFilesTest() override {
    for (const char* suffix : {".png", ".actual.png", ".dat", ".actual.dat"}) {
      std::error_code ec;
      std::filesystem::remove(GoldenPath(name_, suffix), ec);
    }
  }
  std::string Path(const char* suffix) const { return GoldenPath(name_, suffix).string(); }

  // The process id keeps parallel runs of the same test from sharing files. The test's own name
  // can be read here because the fixture is constructed while that test is current.
  const std::string name_ = "helper-" + std::to_string(::getpid()) + "-" +
                            testing::UnitTest::GetInstance()->current_test_info()->name();
  // The tests expect mismatches to fail, so a switch set in the caller's environment must not
  // reach them. Tests that want it set it to "1" in an inner block, and this state returns when
  // the block ends.
  test_support::ScopedEnv no_update_{"DROPLINE_UPDATE_GOLDEN", std::nullopt};
};

// Vertical stripes of all 16 colours: pixel (x, y) has colour x % 16.
platform::Page StripedPage() {
  platform::Page page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Pixels are stored row by row, so the remainder by the width is x. Column 301 gets 301 % 16 =
    // 13, the colour the mismatch message below expects.
    page[i] = static_cast<std::uint8_t>(i % platform::kScreenWidth % 16);
  }
  return page;
}

// Both corners are inclusive, so equal corners paint one pixel. Nothing is clipped: the rectangle
// must lie within the page.
void Paint(platform::Page& page, int left, int top, int right, int bottom, std::uint8_t colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      page[static_cast<std::size_t>(y) * platform::kScreenWidth + x] = colour;
    }
  }
}

const std::string kAccept =
    "to accept the actual output, run the test again with DROPLINE_UPDATE_GOLDEN=1";

TEST_F(GoldenFilesTest, PageMismatchReportsCountFirstPixelAndRegionAndWritesTheActualPicture) {
  const platform::Page golden = StripedPage();
  platform::WritePagePng(Path(".png"), golden);
  // Columns 301..308 of rows 120..122 turn white; column 303 was white already, so 7 of every 8
  // pixels change.
  platform::Page changed = golden;
  // The rectangle has 8 x 3 = 24 pixels, but column 303 already holds 303 % 16 = 15, which leaves
  // 21 changed. Both edge columns do change, so the reported region is still 8 wide.
  Paint(changed, 301, 120, 308, 122, 15);

  const testing::AssertionResult result = test_support::PageMatchesGolden(name_, changed);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.message(),
            Path(".png") + ": 21 pixels differ\n" +
                "first at (301, 120): expected colour 13, got 15\n" +
                "all within left 301, top 120, right 308, bottom 122 (inclusive), 8 x 3 pixels\n" +
                "actual picture written to " + Path(".actual.png") + "\n" + kAccept);
  ASSERT_TRUE(std::filesystem::exists(Path(".actual.png")));
  EXPECT_TRUE(test_support::PagesEqual(changed, test_support::ReadShot(Path(".actual.png"))));

  // A passing comparison removes the side file left by an earlier failure.
  ASSERT_FALSE(test_support::PageMatchesGolden(name_, changed));
  // The failure just above ensures that a side file exists, so its absence afterwards shows that
  // the passing comparison removed it.
  EXPECT_TRUE(test_support::PageMatchesGolden(name_, golden));
  EXPECT_FALSE(std::filesystem::exists(Path(".actual.png")));
}

TEST_F(GoldenFilesTest, MissingPageFailsAndTheSwitchWritesIt) {
  platform::Page page = StripedPage();
  const testing::AssertionResult missing = test_support::PageMatchesGolden(name_, page);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.message(),
            "no golden file " + Path(".png") + "\nactual output written to " + Path(".actual.png") +
                "\nto create the golden file, run the test with DROPLINE_UPDATE_GOLDEN=1 and "
                "look at what it wrote");
  // The side file is written even with no golden to compare against, so the output can be looked
  // at before it is accepted.
  EXPECT_TRUE(std::filesystem::exists(Path(".actual.png")));

  {
    test_support::ScopedEnv update("DROPLINE_UPDATE_GOLDEN", "1");
    EXPECT_TRUE(test_support::PageMatchesGolden(name_, page));
    // Creating the golden also clears the side file that the failed comparison above left.
    EXPECT_FALSE(std::filesystem::exists(Path(".actual.png")));
    // Under the switch every comparison passes and rewrites: the last page written wins.
    Paint(page, 0, 0, 0, 0, 9);
    // Pixel (0, 0) was colour 0 and is now 9, so the page no longer matches the golden written a
    // moment ago and passes only because the switch is on.
    EXPECT_TRUE(test_support::PageMatchesGolden(name_, page));
  }
  // Reading the file back shows that the second page was really stored, not merely let through.
  EXPECT_TRUE(test_support::PagesEqual(page, test_support::ReadShot(Path(".png"))));
}

TEST_F(GoldenFilesTest, RecordMismatchNamesBothFilesAndTheSwitchAcceptsIt) {
  test_support::WriteWholeFile(Path(".dat"), kRecord);
  const std::string changed = With(8, "\xE4");

  const testing::AssertionResult result =
      test_support::RecordMatchesGolden(name_, changed, kFields);
  EXPECT_FALSE(result);
  // The text is that of RecordsEqual with the golden's path in front and the side file and the
  // hint behind.
  EXPECT_EQ(result.message(),
            Path(".dat") +
                ": field \"colour\" (offset 8, width 1) differ: expected \"\\x0C\", got "
                "\"\\xE4\"\nfirst differing byte at offset 8\nactual record written to " +
                Path(".actual.dat") + "\n" + kAccept);
  // The side file holds the raw record, NUL bytes included, not the escaped form used in the
  // message.
  EXPECT_EQ(test_support::ReadWholeFile(Path(".actual.dat")), changed);

  {
    test_support::ScopedEnv update("DROPLINE_UPDATE_GOLDEN", "1");
    EXPECT_TRUE(test_support::RecordMatchesGolden(name_, changed, kFields));
  }
  EXPECT_EQ(test_support::ReadWholeFile(Path(".dat")), changed);
  EXPECT_FALSE(std::filesystem::exists(Path(".actual.dat")));
  // With the switch off again, the accepted record passes and the former one fails, so comparisons
  // now run against the rewritten golden.
  EXPECT_TRUE(test_support::RecordMatchesGolden(name_, changed, kFields));
  EXPECT_FALSE(test_support::RecordMatchesGolden(name_, kRecord, kFields));
}

}  // namespace
