// Whole screens of the real binary compared with golden pictures in tests/golden.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ega_screen.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/play_directory.h"
#include "support/run_game.h"

namespace {

// Builds a key script, keeping track of where the pointer stands between drops.
class Script {
 public:
  Script& Key(const std::string& name) { return Line("key " + name); }
  Script& Type(const std::string& text) { return Line("type " + text); }
  Script& Shot(const std::string& path) { return Line("shot " + path); }
  // Two to four players, answered at the first question, then their names.
  Script& Players(const std::vector<std::string>& names) {
    Key(names.size() == 2 ? "Enter" : std::to_string(names.size()));
    for (const std::string& name : names) Type(name).Key("Enter");
    return *this;
  }
  Script& Drop(int column) {
    for (; pointer_ < column; ++pointer_) Key("Right");
    for (; pointer_ > column; --pointer_) Key("Left");
    return Key("Enter");
  }
  std::string text() const { return text_; }

 private:
  Script& Line(const std::string& line) {
    text_ += line + "\n";
    return *this;
  }
  std::string text_;
  int pointer_ = 1;
};

// Player 1 wins upright in column 1; the shot is taken while "Another Go" waits for its answer.
TEST(GoldenScreens, WonBoardOfALocalGame) {
  test_support::PlayDirectory play;
  const std::string shot = test_support::ShotPath("won");
  Script script;
  script.Players({"ANNA", "BORIS"});
  for (int column : {1, 2, 1, 2, 1, 2, 1}) script.Drop(column);
  script.Shot(shot).Key("n");

  const auto run = test_support::RunGame(play.path(), script.text(), {});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const platform::Page page = test_support::ReadShot(shot);
  EXPECT_TRUE(test_support::PageMatchesGolden("won-board", page));
}

}  // namespace
