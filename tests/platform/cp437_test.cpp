#include "platform/sdl/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Cp437FromUtf8, TypedTextBecomesCodePage437Keys) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Anna 1994!~", "Anna 1994!~"},
      {"\xC3\xBC\xC3\xA9\xC3\x87", "\x81\x82\x80"},   // u-umlaut, e-acute, C-cedilla
      {"\xC3\x9F\xC3\x91\xC2\xA3", "\xE1\xA5\x9C"},   // sharp s, N-tilde, pound
      {"\xC2\xB0\xC2\xBD\xCF\x80", "\xF8\xAB\xE3"},   // degree, one half, pi
      {"\xE2\x96\x91\xE2\x95\xAC", "\xB0\xCE"},       // light shade, double cross
      {"\xC3\xBF\xC2\xA0", "\x98\xFF"},               // y-diaeresis, no-break space
      {"a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c", "abc"},  // euro sign and emoji have no form
      {"\t\r\x7F", ""},                                // control characters are not text
      {"x\xC3" "y\x80z\xC0\xAF\xED\xA0\x80!", "xyz!"},   // malformed, overlong, surrogate
      {"\xE2\x96", ""},                                // cut short
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
  }
}

TEST(Cp437FromUtf8, TheEndOfEveryTableRowGivesItsByte) {
  // A character dropped or doubled in the table would shift every byte after it.
  const char32_t samples[] = {0x00C7, 0x0192, 0x00BB, 0x2510, 0x2567, 0x2580, 0x2229, 0x00A0};
  const unsigned bytes[] = {0x80, 0x9F, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF, 0xFF};
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    std::string utf8;
    const char32_t c = samples[i];
    if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
    EXPECT_EQ(platform::Cp437FromUtf8(utf8), std::string(1, static_cast<char>(bytes[i])))
        << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
