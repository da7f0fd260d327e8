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
  // Reset makes it a new record of any length, filled.
  reused.Reset(3);
  EXPECT_EQ(reused.bytes(), "   ");
  reused.Reset(8, '\0');
  EXPECT_EQ(reused.bytes(), std::string(8, '\0'));
}

// A field is written over its own bytes only: padded with spaces or cut to its width, and only
// the bytes of it that lie inside the record, whatever the text (a view of the record included).
TEST(FixedRecordTest, SetWritesOnlyTheFieldsBytes) {
  struct Case {
    const char* name;
    RecordField field;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"padded", {1, 4}, "AB", "zAB  z"},
      {"cut", {1, 4}, "ABCDEF", "zABCDz"},
      {"empty text", {2, 2}, "", "zz  zz"},
      {"NUL and high bytes kept", {0, 3}, "\0\xFF"s, "\0\xFF zzz"s},
      {"reaching past the end", {4, 5}, "ABCDE", "zzzzAB"},
      {"starting past the end", {7, 2}, "AB", "zzzzzz"},
  };
  for (const Case& c : cases) {
    FixedRecord record(6, 'z');
    record.Set(c.field, c.text);
    EXPECT_EQ(record.bytes(), c.expected) << c.name;
  }
  FixedRecord record(std::string_view("ABCDEF"), 6);
  record.Set({2, 4}, record.Raw({0, 3}));
  EXPECT_EQ(record.bytes(), "ABABC ");
}

}  // namespace
