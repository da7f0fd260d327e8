#pragma once

// Names for the cases of a parameterised test, so the report reads "Rules/CheckWinTest.Scans/
// VerticalFour" rather than ".../0" or a dump of the case's bytes.
//
//   INSTANTIATE_TEST_SUITE_P(Rules, CheckWinTest, testing::ValuesIn(kCases),
//                            test_support::NameFromWhat());
//
// The case's `what` text becomes its name: words run together with capitals, every character
// that is not a letter or a digit dropped ("row 8 gap: seven" -> "Row8GapSeven").

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace test_support {

inline std::string CaseName(std::string_view what) {
  std::string name;
  bool word_start = true;
  for (const char c : what) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      word_start = true;
      continue;
    }
    name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    word_start = false;
  }
  return name.empty() ? "Unnamed" : name;
}

// A case printed as its `what` text in gtest's messages. gtest finds PrintTo next to the case's
// type, so a test file brings this one in beside its cases: `using test_support::PrintTo;`.
template <class Case>
requires requires(const Case& c, std::ostream& out) {
  out << c.what;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

struct NameFromWhat {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace test_support
