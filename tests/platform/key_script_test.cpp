#include "platform/headless/key_script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/interrupts.h"
#include "platform/posix_file.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

using platform::KeyScript;
using platform::ScriptLineReader;
using platform::UniqueFd;

// What one poll found: the key string, "[click X Y]", or "" for nothing.
std::string Shown(const Input& input) {
  if (!input.click) return input.key;
  return "[click " + std::to_string(input.click->x) + " " + std::to_string(input.click->y) + "]";
}

// What the program saw over a run of polls: each key or click ("" for none), with the shots
// taken before it as "[shot FILE]". The polls are the program's: after a key it polls without
// waiting (it may be emptying the keyboard), and a poll after one that found nothing waits.
std::vector<std::string> PollsOf(KeyScript& script, int polls) {
  std::vector<std::string> seen;
  bool wait = false;
  for (int i = 0; i < polls; ++i) {
    const Input input =
        script.Poll(wait, [&](const std::string& path) { seen.push_back("[shot " + path + "]"); });
    seen.push_back(Shown(input));
    wait = input.empty();
  }
  return seen;
}

// Every step of a script, read one block_size block at a time.
std::vector<platform::ScriptStep> StepsOf(const std::string& text, const std::string& name,
                                          std::size_t block_size = platform::kScriptReadBlock) {
  platform::ScriptSteps steps(ScriptLineReader(text, name, block_size));
  std::vector<platform::ScriptStep> all;
  while (std::optional<platform::ScriptStep> step = steps.Next()) all.push_back(*step);
  return all;
}

// Keys only: the script's keys as the program receives them when it keeps polling.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const platform::ScriptStep& step : StepsOf(text, "keys.txt")) keys.push_back(step.text);
  return keys;
}

// The message of the FatalError that reading all of a script (named "dir/keys.txt", which the
// error must name) ends with, or "" when it reads to its end.
std::string ErrorReading(const std::string& text, std::size_t block_size) {
  try {
    StepsOf(text, "dir/keys.txt", block_size);
  } catch (const FatalError& error) {
    EXPECT_EQ(error.path, "dir/keys.txt");
    return error.message;
  }
  return "";
}

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

std::string Extended(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

TEST(KeyScriptParse, NamesCharactersAndTypedText) {
  const std::string script =
      "key Enter\nkey esc\nkey BACKSPACE\nkey Tab\nkey Space\nkey  \n"
      "key Home\nkey Up\nkey PgUp\nkey Left\nkey Right\nkey End\nkey Down\nkey pgdn\n"
      "key Ins\nkey Del\nkey f1\n"
      "key y\nkey E\nkey 2\nkey #\n"
      "type Hi, Bo \n";
  const std::vector<std::string> expected = {
      "\r",         "\x1b",       "\b",         "\t",         " ",          " ",
      Extended(71), Extended(72), Extended(73), Extended(75), Extended(77), Extended(79),
      Extended(80), Extended(81), Extended(82), Extended(83), Extended(59), "y",
      "E",          "2",          "#",          "H",          "i",          ",",
      " ",          "B",          "o",          " "};
  EXPECT_EQ(KeysOf(script), expected);
}

TEST(KeyScriptParse, CommentsBlankLinesAndLineEndings) {
  const std::vector<platform::ScriptStep> steps = StepsOf(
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

const std::string kClickNeeds =
    "click needs the x (0 to 639) and y (0 to 349) of a screen pixel, not ";

TEST(KeyScriptParse, BadLinesNameTheFileAndLine) {
  struct Case {
    std::string script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"key a\n\njump 3\n", "Bad key script line 3: unknown command \"jump\""},
      {"key Foo\n", "Bad key script line 1: unknown key name \"Foo\""},
      {"# x\nkey\n", "Bad key script line 2: unknown key name \"\""},
      {"ahead F2\n", "Bad key script line 1: unknown key name \"F2\""},
      {"shot   \n", "Bad key script line 1: shot needs a file name"},
      {"keys a\n", "Bad key script line 1: unknown command \"keys\""},
      {"click 640 10\n", "Bad key script line 1: " + kClickNeeds + "\"640 10\""},
      {"click 10 350\n", "Bad key script line 1: " + kClickNeeds + "\"10 350\""},
      {"click -1 10\n", "Bad key script line 1: " + kClickNeeds + "\"-1 10\""},
      {"click 10\n", "Bad key script line 1: " + kClickNeeds + "\"10\""},
      {"click 1 2 3\n", "Bad key script line 1: " + kClickNeeds + "\"1 2 3\""},
      {"click 1x 2\n", "Bad key script line 1: " + kClickNeeds + "\"1x 2\""},
      {"click\n", "Bad key script line 1: " + kClickNeeds + "\"\""},
  };
  for (const Case& c : cases) {
    try {
      StepsOf(c.script, "dir/keys.txt");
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

TEST(KeyScriptParse, ClicksAtTheCornersOfTheScreen) {
  const std::vector<platform::ScriptStep> steps =
      StepsOf("click 0 0\nCLICK   639\t349  \nclick 0005 17\n", "keys.txt");
  ASSERT_EQ(steps.size(), 3u);
  const std::vector<Click> expected = {{0, 0}, {639, 349}, {5, 17}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, platform::ScriptStep::Kind::Click) << i;
    EXPECT_EQ(steps[i].click, expected[i]) << i;
    EXPECT_EQ(steps[i].line, static_cast<int>(i) + 1);
  }
}

// A click is delivered as a scripted key is: only to a poll that waits, in its place among the
// keys, with the shots before it taken first; it is not a key typed ahead.
TEST(KeyScriptDelivery, AClickComesAtAWaitInItsPlaceAmongTheKeys) {
  KeyScript script("key a\nshot one.png\nclick 45 312\nahead b\nclick 3 4\n", "keys.txt");
  EXPECT_EQ(PollsOf(script, 7),
            (std::vector<std::string>{"", "a", "", "[shot one.png]", "[click 45 312]", "b", "",
                                      "[click 3 4]"}));
}

TEST(KeyScriptDelivery, TypedAheadKeysAreWaitingAtOnce) {
  KeyScript script("ahead x\nahead y\nkey z\nahead Enter\nkey w\n", "keys.txt");
  // A flushing loop (poll until "") takes x and y; z comes while the program waits; the Enter
  // typed behind z is there at the very next poll.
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
  EXPECT_EQ(script.Poll(false, take).key, "");
  EXPECT_EQ(script.Poll(true, take).key, "a");
  EXPECT_EQ(script.Poll(false, take).key, "");  // emptying the keyboard finds nothing, goes on
  EXPECT_TRUE(shots.empty());
  testing::internal::CaptureStderr();
  try {
    script.Poll(true, take);
    ADD_FAILURE() << "the used-up script did not end the run";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
  EXPECT_EQ(shots, std::vector<std::string>{"end.png"});
}

TEST(KeyScriptDelivery, EmptyScriptEndsAtTheFirstWait) {
  KeyScript script("# nothing to press\n", "keys.txt");
  EXPECT_TRUE(script.Poll(false, [](const std::string&) {}).empty());
  testing::internal::CaptureStderr();
  EXPECT_THROW(script.Poll(true, [](const std::string&) {}), ProgramExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
}

// Lines are read and parsed only as the run needs them: the keys before a bad line are all
// delivered, a `type` line's characters one per poll, however small the reads of the script.
TEST(KeyScriptDelivery, TheRunReachesABadLineAfterTheKeysBeforeIt) {
  for (const std::size_t block : {std::size_t{1}, std::size_t{3}, platform::kScriptReadBlock}) {
    KeyScript script(
        ScriptLineReader("key a\n# next\ntype bcd\njump 3\nkey e\n", "keys.txt", block));
    EXPECT_EQ(PollsOf(script, 8), (std::vector<std::string>{"", "a", "", "b", "", "c", "", "d"}))
        << "block " << block;
    try {
      script.Poll(true, [](const std::string&) {});
      ADD_FAILURE() << "the bad line was passed over, block " << block;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, "Bad key script line 4: unknown command \"jump\"");
      EXPECT_EQ(error.path, "keys.txt");
    }
  }
}

TEST(KeyScriptLimits, ALineHoldsAtMost4096Characters) {
  const std::string longest = "type " + std::string(4091, 'x');
  const std::string too_long = longest + "y";
  const std::string error = "Bad key script line 2: longer than 4096 characters";
  struct Case {
    const char* name;
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"longest", "key a\n" + longest + "\nkey b\n", ""},
      {"longest before CR LF", "key a\n" + longest + "\r\nkey b\n", ""},
      {"longest at the end", "key a\n" + longest, ""},
      {"one more", "key a\n" + too_long + "\nkey b\n", error},
      {"one more at the end", "key a\n" + too_long, error},
      {"one more, a CR", "key a\n" + longest + "\r\r\n", error},
      {"a long comment", "key a\n#" + std::string(4096, ' ') + "\n", error},
      {"NUL bytes without end", "key a\n" + std::string(100000, '\0'), error},
  };
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, platform::kScriptReadBlock}) {
    for (const Case& c : cases) {
      EXPECT_EQ(ErrorReading(c.script, block), c.error) << c.name << ", block " << block;
    }
  }
  EXPECT_EQ(KeysOf(longest + "\n"), std::vector<std::string>(4091, "x"));
}

TEST(KeyScriptLimits, TypedAheadKeysAndShotsInARowAreBounded) {
  const std::string aheads = Repeated("ahead x\n", 15);
  const std::string shots = Repeated("shot s.png\n", 64);
  struct Case {
    const char* name;
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a full buffer, twice", aheads + "key y\n" + aheads, ""},
      {"a shot between", aheads + "shot s.png\n" + aheads, ""},
      {"typed keys between", aheads + "type ab\n" + aheads, ""},
      {"one key too many", "# typed ahead\n" + aheads + "\n# and one more\nahead Esc\nkey a\n",
       "Bad key script line 19: more than 15 keys typed ahead (the keyboard buffer holds 15)"},
      {"the most shots, twice", shots + "key a\n" + shots, ""},
      {"an ahead key between", shots + "ahead a\n" + shots, ""},
      {"one shot too many", "key a\n" + shots + "shot t.png\nkey b\n",
       "Bad key script line 66: more than 64 shots in a row"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorReading(c.script, platform::kScriptReadBlock), c.error) << c.name;
  }

  KeyScript full(aheads + "key y\n", "keys.txt");
  std::vector<std::string> expected(15, "x");
  expected.insert(expected.end(), {"", "y"});
  EXPECT_EQ(PollsOf(full, 17), expected);
}

// A script on a pipe is read as it arrives: a key comes while the writer is still at work, and
// a line split across two writes is parsed whole.
TEST(KeyScriptReading, AScriptOnAPipeIsReadAsItArrives) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  KeyScript script(ScriptLineReader(std::move(read_end), "keys.fifo"));
  ASSERT_EQ(platform::WriteAll(write_end.get(), "key a\nty"), 0);
  EXPECT_EQ(PollsOf(script, 2), (std::vector<std::string>{"", "a"}));
  ASSERT_EQ(platform::WriteAll(write_end.get(), "pe bc\nahead Esc\n"), 0);
  write_end.Close();
  EXPECT_EQ(PollsOf(script, 5), (std::vector<std::string>{"", "b", "", "c", "\x1b"}));
  testing::internal::CaptureStderr();
  EXPECT_THROW(script.Poll(true, [](const std::string&) {}), ProgramExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropline: key script exhausted\n");
}

TEST(KeyScriptReading, AFailedReadEndsTheRunWithTheDosMessage) {
  test_support::TempDir dir;
  UniqueFd directory = platform::OpenFile(dir.path(), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(directory.valid());
  KeyScript script(ScriptLineReader(std::move(directory), "KEYS.TXT"));
  try {
    script.Poll(true, [](const std::string&) {});
    ADD_FAILURE() << "a directory read as a script";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Permission denied");
    EXPECT_EQ(error.path, "KEYS.TXT");
  }
}

// The state letter of process `pid` (R, S, D, Z ...) from /proc, or '?'.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name_end = text.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= text.size() ? '?' : text[name_end + 2];
}

// A signal that asks the run to stop while the script waits on a pipe ends the run there, as at
// any wait of the game. In a child process, whose handlers and pending signal stay its own.
TEST(KeyScriptReading, ASignalWhileWaitingForTheNextLineEndsTheRun) {
  test_support::TempDir dir;
  const std::string errors = (dir.path() / "stderr.txt").string();
  int keys[2];
  int ready[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(keys[1]);
    ::close(ready[0]);
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
    platform::CatchInterrupts();
    UniqueFd read_end(keys[0]);
    KeyScript script(ScriptLineReader(std::move(read_end), "keys.fifo"));
    if (::write(ready[1], "r", 1) != 1) ::_exit(126);
    int status = 100;  // the poll came back
    try {
      script.Poll(true, [](const std::string&) {});
    } catch (const ProgramExit& exit) {
      status = exit.status;
    } catch (...) {
      status = 101;
    }
    ::_exit(status);
  }
  UniqueFd write_end(keys[1]);  // held open: the child's read waits, it never sees the end
  ::close(keys[0]);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // Once the child sleeps it is in its read; a watchdog bounds the wait for that.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ProcessState(child) != 'S' && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGTERM);
  bool timed_out = false;
  EXPECT_EQ(test_support::WaitForExit(child, 20, timed_out), 128 + SIGTERM);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(test_support::ReadWholeFile(errors), "dropline: stopped by signal 15 (Terminated)\n");
}

}  // namespace
