#pragma once

// What the host's tests share: the key scripts of the game's runs in a game of two, the two
// installations such a game starts from, and bytes shown so that a failure names every one.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/host_world.h"

namespace host_test {

// A new game of two: Enter for two players, the first player of the list, the first mail
// system; then the move prompt, the drop in column 1, the outcome and no private message.
inline const std::string kNewGameOfTwo =
    "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey n\n";

// A received turn of a game of two answered in `column`: the message panel, the move prompt,
// the pointer moved there, the drop, the outcome and no private message.
inline std::string MoveInColumn(int column) {
  std::string keys = "key Enter\nkey Enter\n";
  for (int c = 1; c < column; ++c) keys += "key Right\n";
  return keys + "key Enter\nkey Enter\nkey n\n";
}

// BOB's installation, and BOB and a mail system to start a game with in the registry of ANN's
// (made already).
inline void AddBobToAnn(const test_support::HostWorld& world) {
  ASSERT_EQ(world.Init("BOB").status, 0);
  ASSERT_EQ(world
                .Host({"config", world.Dir("ANN").string(), "--add-player", "BOB",
                       "--add-mail-system", "E,MYBBS,QWK,001"})
                .status,
            0);
}

// Two installations, ANN with BOB in her registry and a mail system to start a game with.
inline void SetUpGameOfTwo(const test_support::HostWorld& world) {
  ASSERT_EQ(world.Init("ANN").status, 0);
  AddBobToAnn(world);
}

// Bytes outside printable ASCII, and "\", as \xNN (line feeds too, unless kept).
inline std::string Escaped(const std::string& bytes, bool keep_line_feeds = false) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte < 0x7F && c != '\\') || (keep_line_feeds && c == '\n')) {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out;
}

}  // namespace host_test
