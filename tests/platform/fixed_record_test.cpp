#include "platform/fixed_record.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Bytes given to a record that has held others end as a new record of them would: cut to its
// length or padded with NUL bytes, nothing of the earlier bytes left.
TEST(FixedRecordTest, AssignedBytesAreCutOrPaddedAsANewRecordsAre) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"exact", "ABCDEF", "ABCDEF"},
      {"longer", "ABCDEFGH", "ABCDEF"},
      {"shorter", "AB", "AB\0\0\0\0"s},
      {"empty", "", "\0\0\0\0\0\0"s},
      {"NUL and high bytes kept", "\0\xFF\x80 z"s, "\0\xFF\x80 z\0"s},
  };
  FixedRecord reused(std::string_view("zzzzzzzz"), 6);
  for (const Case& c : cases) {
    reused.Assign(c.bytes);
    EXPECT_EQ(reused.bytes(), c.expected) << c.name;
    EXPECT_EQ(reused.bytes(), FixedRecord(c.bytes, 6).bytes()) << c.name;
  }
}

}  // namespace
