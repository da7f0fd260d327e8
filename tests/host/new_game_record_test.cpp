// The incoming record drex-host writes for a new game: which bytes its text and sender may hold.

#include <gtest/gtest.h>

#include <string>

#include "host/exchange_records.h"
#include "host/host_error.h"

namespace drex_host {
namespace {

// Puts each case through NewGameRecord twice, once as the text and once as the sender, with a
// plain value in the other argument, so a refusal must name the field under test.
TEST(NewGameRecordTest, RefusesEveryControlByteAndTakesEveryOther) {
  struct Case {
    const char* what;
    // A std::string, since the NUL case needs its explicit length of 3: a C string would end after
    // the "a".
    std::string text;
    bool taken;
  };
  // The literals are split after a hex escape because "\x1fb" would read the b as another hex
  // digit.
  const Case cases[] = {
      {"NUL", std::string("a\0b", 3), false},
      {"a tab", "a\tb", false},
      {"byte 31",
       "a\x1f"
       "b",
       false},
      {"DEL, byte 127",
       "a\x7f"
       "b",
       false},
      {"a space and a tilde", "a b~", true},
      {"bytes 128 and 255",
       "a\x80\xff"
       "b",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool in_text : {true, false}) {
      const std::string text = in_text ? c.text : "LET US PLAY";
      const std::string sender = in_text ? "ANN" : c.text;
      bool taken = true;
      try {
        NewGameRecord(text, sender);
      } catch (const HostError& error) {
        taken = false;
        EXPECT_EQ(std::string(error.what()), std::string("The ") + (in_text ? "text" : "sender") +
                                                 " of a new game cannot hold a control character");
      }
      // Checked outside the catch, so a control byte that raises no error fails too.
      EXPECT_EQ(taken, c.taken) << (in_text ? "in the text" : "in the sender");
    }
  }
}

}  // namespace
}  // namespace drex_host
