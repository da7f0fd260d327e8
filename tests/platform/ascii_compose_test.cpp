/*
 * Checks the compose table written for the X input method: a file named by XCOMPOSEFILE for as
 * long as an AsciiComposeTable object lives. The first test runs from three starting states of the
 * variable, compares the file's contents with AsciiComposeSequences() and then looks for the
 * earlier state again. The second test reads the same text line by line, first for its form and
 * then for sequences that must be there.
 */
#include "platform/sdl/ascii_compose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::optional<std::string> ComposeFileVariable() {
  const char* value = std::getenv("XCOMPOSEFILE");
  // Copied into a string, since a later setenv or unsetenv may invalidate what getenv returned.
  // Unset gives nullopt, which stays distinct from a variable set to "".
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetComposeFileVariable(const std::optional<std::string>& value) {
  if (value) {
    ::setenv("XCOMPOSEFILE", value->c_str(), 1);
  } else {
    ::unsetenv("XCOMPOSEFILE");
  }
}

TEST(AsciiComposeTable, NamesTheTableWhileItLivesThenPutsTheVariableBack) {
  const std::optional<std::string> outside = ComposeFileVariable();
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(), std::optional<std::string>("/home/ann/.XCompose"),
        std::optional<std::string>("")}) {
    SCOPED_TRACE(before ? "XCOMPOSEFILE=\"" + *before + "\"" : "no XCOMPOSEFILE");
    SetComposeFileVariable(before);
    {
      const platform::AsciiComposeTable table;
      ASSERT_FALSE(table.path().empty());
      EXPECT_EQ(ComposeFileVariable(), table.path());
      std::ifstream file(table.path());
      const std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      EXPECT_EQ(text, platform::AsciiComposeSequences());
    }
    EXPECT_EQ(ComposeFileVariable(), before);
  }
  SetComposeFileVariable(outside);
}

// Each line gives one printable ASCII character, and a dead key then the space bar gives the
// punctuation that name entry accepts where the keyboard has it only as a dead key.
TEST(AsciiComposeTable, EverySequenceGivesOneAsciiCharacter) {
  // A line needs at least two key names. The class leaves out the quote and the backslash, so
  // these two match only in their escaped forms, \" and \\.
  const std::regex line(R"re((<[A-Za-z_]+>)( <[A-Za-z_]+>)+ : "([ -!#-\[\]-~]|\\\\|\\")")re");
  std::istringstream text{std::string(platform::AsciiComposeSequences())};
  std::set<std::string> lines;
  for (std::string each; std::getline(text, each);) {
    EXPECT_TRUE(std::regex_match(each, line)) << each;
    lines.insert(each);
  }
  for (const char* expected :
       {R"(<dead_acute> <space> : "'")", R"(<dead_circumflex> <space> : "^")",
        R"(<dead_tilde> <space> : "~")", R"(<dead_grave> <space> : "`")",
        R"(<dead_diaeresis> <space> : "\"")", R"(<Multi_key> <slash> <slash> : "\\")"}) {
    EXPECT_TRUE(lines.contains(expected)) << expected;
  }
}

}  // namespace
