// Splitting the incoming text into fields, and the rules by which sections are recognised.

#include "exchange/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/text_fixture.h"

namespace {

using incoming_test::Receive;
using incoming_test::StoredFields;

// One row of the table: the text as received and the fields expected from it in order, starting at
// field 1. The what string is used only to name the case.
struct SplitCase {
  const char* what;
  std::string text;
  std::vector<std::string> fields;
};

class IncomingTextTest : public test_support::GameTest {};

class SplitMessageTextTest : public test_support::GameTestWithParam<SplitCase> {};

TEST_P(SplitMessageTextTest, CutsAtEverySeparator) {
  Receive(GetParam().text);
  EXPECT_EQ(StoredFields(), GetParam().fields);
  // Fields are numbered from 1, so slot 0 stays empty, and the table keeps its 1001 slots however
  // few fields the text has.
  EXPECT_EQ(MessageLines[0], "");
  EXPECT_EQ(MessageLines.size(), 1001u);
}

// Built by count because a literal would end at its first NUL.
const std::string kNuls(1500, '\0');

// A separator opens a field even when only spaces follow it. "A:B   " therefore ends with B, while
// "A:  " gives A and an empty field.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitMessageTextTest,
    testing::Values(
        SplitCase{"empty fields stay", "A::B:", {"A", "", "B", ""}},
        SplitCase{"spaces only give one empty field", std::string(1500, ' '), {""}},
        SplitCase{"trailing spaces are no field", "A:B   ", {"A", "B"}},
        SplitCase{"a separator before trailing spaces ends in an empty field", "A:  ", {"A", ""}},
        SplitCase{"a separator first", ":A", {"", "A"}},
        SplitCase{
            "inner spaces stay, nothing is trimmed", " JOHN A SMITH : X", {" JOHN A SMITH ", " X"}},
        // A missing file reads as NUL bytes: one field of 1500 NULs.
        SplitCase{"NUL bytes are characters", kNuls, {kNuls}},
        SplitCase{"bytes 128 to 255 are characters", "\x80\xff:\xe1", {"\x80\xff", "\xe1"}}),
    test_support::NameFromWhat());

// The 999 separators close fields 1 to 999 as empty, so LAST becomes field 1000. BEYOND and GAME=1
// would be fields 1001 and 1002 and are dropped. Asking for a number outside the table gives an
// empty string.
TEST_F(IncomingTextTest, FieldsBeyondTheThousandthAreNotStored) {
  Receive(std::string(999, ':') + "LAST:BEYOND:GAME=1");
  ASSERT_EQ(MessageLineCount, 1000);
  EXPECT_EQ(MessageLines[999], "");
  EXPECT_EQ(MessageLines[1000], "LAST");
  EXPECT_EQ(MessageLine(1001), "");
  EXPECT_EQ(MessageLine(-1), "");
}

// These 1500 separators would make more fields than the table holds, so the count must stop at
// 1000 and not run on with the text.
TEST_F(IncomingTextTest, ThousandFieldsOfSeparatorsOnly) {
  Receive(std::string(1500, ':'));
  EXPECT_EQ(MessageLineCount, 1000);
  for (int k = 1; k <= 1000; ++k) ASSERT_EQ(MessageLine(k), "") << k;
}

// Reading again must restart the count, giving three fields and not six, and must overwrite a slot
// that was altered in between.
TEST_F(IncomingTextTest, ASecondReadingGivesTheSameFields) {
  Receive("A:B:C");
  MessageLines[2] = "changed";
  Receive("A:B:C");
  EXPECT_EQ(StoredFields(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(IncomingTextTest, NewGameIsOnlyTheExactWordsFollowedBySpaces) {
  struct Case {
    const char* subject;
    bool new_game;
  };
  for (const Case c :
       {Case{"NEW GAME", true}, Case{"NEW GAME      ", true}, Case{"New Game", false},
        Case{" NEW GAME", false}, Case{"NEW GAMES", false}}) {
    // A fresh record for each case, so nothing of the previous subject can remain behind a shorter
    // one.
    InRecord = FixedRecord(kIncomingRecordLength);
    InRecord.Set(kInSubject, c.subject);
    EXPECT_EQ(IsNewGame(), c.new_game) << '"' << c.subject << '"';
  }
}

TEST(DigitsValue, TakesEveryDigitInOrderAndSaturates) {
  struct Case {
    const char* field;
    int value;
  };
  // Digits are joined across whatever stands between them, so "a1b2c3" gives 123 and the minus of
  // "-5" is skipped like a letter. The result stops at 32767, even for a digit string too long for
  // an int.
  for (const Case c : {Case{"MESS=3", 3}, Case{"PLAY=02", 2}, Case{"PLAY=0 2", 2}, Case{"MESS=", 0},
                       Case{"a1b2c3", 123}, Case{"", 0}, Case{"32767", 32767}, Case{"32768", 32767},
                       Case{"MESS=99999999999999999999", 32767}, Case{"-5", 5}}) {
    EXPECT_EQ(DigitsValue(c.field), c.value) << '"' << c.field << '"';
  }
}

// A move count is read the way BASIC's VAL reads a number.
TEST(DecimalValue, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    int value;
  };
  // Unlike DigitsValue this skips leading spaces, honours a sign and stops at the first character
  // that is no digit: "7x" is 7 but "x7" is 0. The limits are symmetric, so -99999 becomes -32767.
  for (const Case c : {Case{"5", 5}, Case{"", 0}, Case{"  12", 12}, Case{"7x", 7}, Case{"x7", 0},
                       Case{"+8", 8}, Case{"-99999", -32767}, Case{"99999", 32767}}) {
    EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(Keywords, MessFieldsAndLastMoveColumns) {
  // MESS must open the field, in capitals, with at least one character after it.
  EXPECT_TRUE(IsMessField("MESS=2"));
  EXPECT_TRUE(IsMessField("MESSAGE TO YOU"));  // a body beginning with MESS counts
  EXPECT_FALSE(IsMessField("MESS"));
  EXPECT_FALSE(IsMessField(" MESS=2"));
  EXPECT_FALSE(IsMessField("mess=2"));

  struct Case {
    const char* field;
    int column;
  };
  // No board range is applied here: -3 and 32767 come back as they are, and the caller has to
  // reject them. In "xxLASTMOVE=5" the first nine characters end at the V, so the number is read
  // from "E=5" and is 0.
  for (const Case c : {Case{"LASTMOVE=4", 4}, Case{"LASTMOVE=10", 10}, Case{"LASTMOVE=", 0},
                       Case{"LASTMOVE", 0}, Case{"LASTMOVE=  7x", 7}, Case{"LASTMOVE=-3", -3},
                       Case{"LASTMOVE=4 5", 4}, Case{"LASTMOVE=99999999", 32767},
                       // The number follows the first nine characters, wherever the keyword is.
                       Case{"xxLASTMOVE=5", 0}, Case{"123456789LASTMOVE=3", 0}}) {
    EXPECT_EQ(LastMoveColumn(c.field), c.column) << '"' << c.field << '"';
  }
}

}  // namespace
