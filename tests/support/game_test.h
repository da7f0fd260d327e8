#pragma once

// The fixture of every test that touches the program's shared state: the game's globals, the
// configuration lists, the widgets' results, the screen, the music machine, open record files.
//
//   class ChooserTest : public test_support::GameTest { ... };
//   class TuneTest : public test_support::GameTestWithParam<TuneCase> {};
//
// SetUp starts each test from the start-up values (ResetAllState), so no test sets a global by
// hand to get one; TearDown removes the backend the test installed and resets again, so nothing
// of one test (a glyph set, an open file, a backend) reaches the next.

#include <gtest/gtest.h>

#include "driver/all_state.h"
#include "platform/program.h"

namespace test_support {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllState(); }
  void TearDown() override {
    platform::UseBackend(nullptr);
    ResetAllState();
  }
};

template <class Case>
class GameTestWithParam : public GameTest, public ::testing::WithParamInterface<Case> {};

}  // namespace test_support
