// The hex form in which the host keeps a player's name in its books and outbox, and its reading
// back: only whole pairs of lower-case digits are read.

#include "host/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace drex_host {
namespace {

TEST(HexTest, ReadsOnlyWholePairsOfLowerCaseDigits) {
  // Each text is cut from a longer line, as a field is read from a file: a reader that looked
  // past the end of its text would find digits there.
  const std::string_view line = "414e4e0a";
  struct Case {
    const char* what;
    std::string_view hex;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"three pairs", line.substr(0, 6), "ANN"},
      {"no digits", line.substr(0, 0), ""},
      {"a digit left over after two pairs", line.substr(0, 5), std::nullopt},
      {"a lone digit", line.substr(0, 1), std::nullopt},
      {"upper-case digits", "414E4E", std::nullopt},
      {"a letter past f", "4g", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesOfHex(c.hex), c.bytes) << c.what;
  }
}

TEST(HexTest, EveryByteIsTwoLowerCaseDigitsAndReadsBack) {
  EXPECT_EQ(HexOf(std::string("\x00\x09 A\x7f\x80\xff", 7)), "000920417f80ff");
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_EQ(BytesOfHex(HexOf(every_byte)), every_byte);
}

}  // namespace
}  // namespace drex_host
