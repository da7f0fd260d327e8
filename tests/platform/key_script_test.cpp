#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

using platform::KeyScript;

// What the program saw over a run of polls: each key ("" for none), with the shots taken
// before it as "[shot FILE]".
std::vector<std::string> PollsOf(KeyScript& script, int polls) {
  std::vector<std::string> seen;
  for (int i = 0; i < polls; ++i) {
    const std::string key =
        script.Poll([&](const std::string& path) { seen.push_back("[shot " + path + "]"); });
    seen.push_back(key);
  }
  return seen;
}

// Keys only: the script's keys as the program receives them when it keeps polling.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const platform::ScriptStep& step : platform::ParseKeyScript(text, "keys.txt")) {
    keys.push_back(step.text);
  }
  return keys;
}

std::string Extended(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

TEST(KeyScriptParse, NamesCharactersAndTypedText) {
  const std::string script =
      "key Enter\nkey esc\nkey BACKSPACE\nkey Tab\nkey Space\nkey  \n"
      "key Home\nkey Up\nkey PgUp\nkey Left\nkey Right\nkey End\nkey Down\nkey pgdn\n"
      "key Ins\nkey Del\n"
      "key y\nkey E\nkey 2\nkey #\n"
      "type Hi, Bo \n";
  const std::vector<std::string> expected = {
      "\r",         "\x1b",       "\b",         "\t",         " ",          " ",
      Extended(71), Extended(72), Extended(73), Extended(75), Extended(77), Extended(79),
      Extended(80), Extended(81), Extended(82), Extended(83), "y",          "E",
      "2",          "#",          "H",          "i",          ",",          " ",
      "B",          "o",          " "};
  EXPECT_EQ(KeysOf(script), expected);
}

TEST(KeyScriptParse, CommentsBlankLinesAndLineEndings) {
  const std::vector<platform::ScriptStep> steps = platform::ParseKeyScript(
      "# a comment\n\n   \r\nkey a\r\n  # indented comment\nahead Esc\r\nshot out/a b.png  \n"
      "type\nkey b",
      "keys.txt");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].kind, platform::ScriptStep::Kind::Key);
  EXPECT_EQ(steps[0].text, "a");
  EXPECT_EQ(steps[0].line, 4);
  EXPECT_EQ(steps[1].kind, platform::ScriptStep::Kind::Ahead);
  EXPECT_EQ(steps[1].text, "\x1b");
  EXPECT_EQ(steps[2].kind, platform::ScriptStep::Kind::Shot);
  EXPECT_EQ(steps[2].text, "out/a b.png");
  EXPECT_EQ(steps[3].text, "b");  // last line without a newline; "type" alone types nothing
  EXPECT_EQ(steps[3].line, 9);
}

TEST(KeyScriptParse, BadLinesNameTheFileAndLine) {
  struct Case {
    std::string script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"key a\n\njump 3\n", "Bad key script line 3: unknown command \"jump\""},
      {"key Foo\n", "Bad key script line 1: unknown key name \"Foo\""},
      {"# x\nkey\n", "Bad key script line 2: unknown key name \"\""},
      {"ahead F1\n", "Bad key script line 1: unknown key name \"F1\""},
      {"shot   \n", "Bad key script line 1: shot needs a file name"},
      {"keys a\n", "Bad key script line 1: unknown command \"keys\""},
  };
  for (const Case& c : cases) {
    try {
      platform::ParseKeyScript(c.script, "dir/keys.txt");
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, c.message);
      EXPECT_EQ(error.path, "dir/keys.txt");
    }
  }
}

TEST(KeyScriptDelivery, AScriptedKeyComesOnlyAfterAnEmptyPoll) {
  KeyScript script("key a\ntype bc\n", "keys.txt");
  EXPECT_EQ(PollsOf(script, 6), (std::vector<std::string>{"", "a", "", "b", "", "c"}));
}

TEST(KeyScriptDelivery, TypedAheadKeysAreWaitingAtOnce) {
  KeyScript script("ahead x\nahead y\nkey z\nahead Enter\nkey w\n", "keys.txt");
  // A flushing loop (poll until "") takes x and y; z needs the empty poll; the Enter typed
  // behind z is there at the very next poll.
  EXPECT_EQ(PollsOf(script, 7), (std::vector<std::string>{"x", "y", "", "z", "\r", "", "w"}));
}

TEST(KeyScriptDelivery, TwoExtendedKeysInQuickSuccessionComeFromTwoPolls) {
  KeyScript script("ahead Left\nahead Right\n", "keys.txt");
  EXPECT_EQ(PollsOf(script, 2),
            (std::vector<std::string>{std::string{'\0', 75}, std::string{'\0', 77}}));
}

TEST(KeyScriptDelivery, ShotsAreTakenAtThePollThatDeliversTheNextKey) {
  KeyScript script("key a\nshot one.png\nshot two.png\nkey b\nshot three.png\nahead c\n",
                   "keys.txt");
  EXPECT_EQ(PollsOf(script, 5),
            (std::vector<std::string>{"", "a", "", "[shot one.png]", "[shot two.png]", "b",
                                      "[shot three.png]", "c"}));
}

TEST(KeyScriptDelivery, UsedUpScriptTakesLastShotsThenExitsWithStatus3) {
  KeyScript script("key a\nshot end.png\n", "keys.txt");
  std::vector<std::string> shots;
  const auto take = [&](const std::string& path) { shots.push_back(path); };
  EXPECT_EQ(script.Poll(take), "");
  EXPECT_EQ(script.Poll(take), "a");
  testing::internal::CaptureStderr();
  try {
    script.Poll(take);
    ADD_FAILURE() << "the used-up script did not end the run";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
  EXPECT_EQ(shots, std::vector<std::string>{"end.png"});
}

TEST(KeyScriptDelivery, EmptyScriptEndsAtTheFirstPoll) {
  KeyScript script("# nothing to press\n", "keys.txt");
  testing::internal::CaptureStderr();
  EXPECT_THROW(script.Poll([](const std::string&) {}), ProgramExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
}

}  // namespace
