#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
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

// What a window shows of the game's bytes: every byte one character, the one the font draws.
TEST(Utf8FromCp437, EveryByteIsTheCharacterTheFontDraws) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ANN's turn", "ANN's turn"},
      {"J\x99RG \x8E\xE1", "J\xC3\x96RG \xC3\x84\xC3\x9F"},       // O and A umlaut, sharp s
      {"\x01\x0A\x0D\x1F\x7F", "\xE2\x98\xBA\xE2\x97\x99\xE2\x99\xAA\xE2\x96\xBC\xE2\x8C\x82"},
      {std::string("a\0b", 3), "a b"},                          // NUL is blank
      {"\xB0\xDB\xFF", "\xE2\x96\x91\xE2\x96\x88\xC2\xA0"},
  };
  // clang-format on
  for (const auto& [cp437, utf8] : cases) EXPECT_EQ(platform::Utf8FromCp437(cp437), utf8);

  // Back again: every byte but the control characters, which nobody types, and NUL.
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(platform::Cp437FromUtf8(platform::Utf8FromCp437(one)), one) << byte;
  }
  // The symbols of bytes 1 to 31 and the house are 32 different characters, none of them ASCII.
  std::set<std::string> symbols;
  for (int byte = 1; byte < 32; ++byte) {
    symbols.insert(platform::Utf8FromCp437(std::string(1, static_cast<char>(byte))));
  }
  symbols.insert(platform::Utf8FromCp437("\x7F"));
  EXPECT_EQ(symbols.size(), 32u);
  for (const std::string& symbol : symbols) EXPECT_GE(symbol.size(), 2u) << symbol;
}

}  // namespace
