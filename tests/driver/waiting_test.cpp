// What the window sees of the game while it starts and while it waits for a person: how many
// pictures are presented, and how long each poll of the keyboard may wait.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/play_directory.h"

namespace {

using platform::KeyWait;

struct Poll {
  KeyWait wait;
  int presents_before;       // pictures presented before this poll
  platform::Page presented;  // the picture on screen during it
  platform::Page live;       // page 0 as the program has drawn it
};

struct Log {
  std::vector<Poll> polls;
  int presents = 0;
};

// Counts what the core asks of it. A person types the next key only while the program waits for
// one; a poll that does not wait finds nothing. Out of keys, the run ends with status 3.
class WatchingBackend final : public platform::Backend {
 public:
  WatchingBackend(Log& log, std::deque<std::string> keys) : log_(log), keys_(std::move(keys)) {}

  void Present(const platform::Page& page) override {
    ++log_.presents;
    presented_ = page;
  }
  Input PollInput(KeyWait wait) override {
    log_.polls.push_back({wait, log_.presents, presented_, test_support::LivePage()});
    if (wait == KeyWait::kNone) return {};
    if (keys_.empty()) throw ProgramExit{3};
    Input input{std::move(keys_.front()), std::nullopt};
    keys_.pop_front();
    return input;
  }
  void QueueSound(const std::vector<platform::Note>&, bool) override {}
  platform::ClockReading ReadClock() override { return test_support::FixedClock(); }
  void HoldFrame() override {}
  void Pause(double) override {}
  void SetTitle(const std::string&) override {}
  void Shutdown() override {}

 private:
  Log& log_;
  std::deque<std::string> keys_;
  platform::Page presented_{};
};

using Waiting = test_support::GameTest;

const std::string kRight{'\0', 77};

TEST_F(Waiting, StartUpPresentsOneCompletePictureThenWaitsForAKeyWithNoTimeLimit) {
  test_support::PlayDirectory play;
  Log log;
  // Two players, ANNA and BO; the pointer moves right twice, and the chooser is left with Esc.
  platform::UseBackend(std::make_unique<WatchingBackend>(
      log, std::deque<std::string>{"\r", "A", "N", "N", "A", "\r", "B", "O", "\r", kRight, kRight,
                                   "\x1b", "N"}));
  EXPECT_EQ(test_support::RunUntilExit([] { StartUp(""); }), 0);
  ASSERT_FALSE(log.polls.empty());

  std::size_t first_wait = 0;
  while (first_wait < log.polls.size() && log.polls[first_wait].wait != KeyWait::kUntilKey) {
    ++first_wait;
  }
  ASSERT_LT(first_wait, log.polls.size());
  const Poll& question = log.polls[first_wait];
  // One picture, and it is the whole first screen with the first question.
  EXPECT_EQ(question.presents_before, 1);
  EXPECT_TRUE(test_support::PagesEqual(question.presented, question.live));
  EXPECT_EQ(test_support::TextAt(question.presented, 22, 3, 43),
            "How many players? 2, 3 or 4 (Enter for 2)");

  // Every key is read by a wait that shows what the program drew. Between two keys the program
  // asks at most once without waiting (emptying the keyboard or checking for a key), so it never
  // spins; and no picture is presented except by the wait that follows a change.
  int keys_read = 0;
  int polls_since_key = 0;
  for (const Poll& poll : log.polls) {
    ++polls_since_key;
    if (poll.wait == KeyWait::kUntilKey) {
      EXPECT_TRUE(test_support::PagesEqual(poll.presented, poll.live)) << "key " << keys_read;
      ++keys_read;
      EXPECT_LE(polls_since_key, 3) << "before key " << keys_read;
      polls_since_key = 0;
    }
  }
  EXPECT_EQ(keys_read, 13);
  EXPECT_LE(log.presents, keys_read);
}

}  // namespace
