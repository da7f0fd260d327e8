#pragma once

// The game of three that the tests through real mail servers play, and what they read of the
// messages those servers deliver: headers by name, the turns each move sends, each private line
// with its addressee; and the play of the whole game, move by move, through any transport.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_model.h"
#include "support/run_game.h"

namespace host_test {

inline std::string Lower(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The header block of a message: up to the first empty line (lines ending in LF or CRLF).
inline std::string_view HeaderBlock(std::string_view bytes) {
  const std::size_t lf = bytes.find("\n\n");
  const std::size_t crlf = bytes.find("\r\n\r\n");
  return bytes.substr(0, std::min(lf, crlf));
}

// The value of the message's first header of that name, the name in any case, without the line
// end; "" when there is none.
inline std::string HeaderOf(std::string_view bytes, const std::string& name) {
  const std::string_view headers = HeaderBlock(bytes);
  for (std::size_t start = 0; start < headers.size();) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        Lower(std::string(line.substr(0, name.size()))) == Lower(name)) {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    start = end + 1;
  }
  return "";
}

inline bool IsTurn(std::string_view bytes) {
  return !HeaderOf(bytes, "X-Dropline-Game").empty();
}

// The message's text with the soft line breaks of quoted-printable taken out: a line of a note
// that holds no "=" and no byte above 0x7E stands in it as typed.
inline std::string Unfolded(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("=\r?\n"), "");
}

// The game of three of these tests: each move writes a line to all and one to each other
// player, every line different; ANN lays four along the bottom row with move 10.
inline std::vector<game_model::Move> GameOfThree() {
  const std::vector<std::string> players = {"ANN", "BOB", "CARL"};
  const int columns[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
  std::vector<game_model::Move> moves;
  for (int m = 0; m < 10; ++m) {
    const std::string mover = players[static_cast<std::size_t>(m) % 3];
    const std::string number = std::to_string(m + 1);
    game_model::Note note;
    note.to_all = {"Move " + number + ", " + mover + " to all."};
    for (const std::string& name : players) {
      if (name != mover)
        note.to[name] = {"Move " + number + ", " + mover + " to " + name + " only."};
    }
    moves.push_back({columns[m], note});
  }
  return moves;
}

// A turn as it must arrive: to whom, its move count and kind, and who sent it with which note.
struct Expected {
  std::string to;
  int move = 0;
  std::string kind;
  std::string from;
  game_model::Note note;
};

// The turns the last move of the model sends: P to the next player and M to the other, or R to
// both others.
inline std::vector<Expected> TurnsOfLastMove(const game_model::MailGame& game,
                                             const game_model::Note& note) {
  std::vector<Expected> turns;
  for (const std::string& name : game.players()) {
    if (name == game.LastMover()) continue;
    const std::string kind = game.over() ? "R" : name == game.Mover() ? "P" : "M";
    turns.push_back({name, game.move_count(), kind, game.LastMover(), note});
  }
  return turns;
}

// Every line of a private note, with its addressee.
inline std::vector<std::pair<std::string, std::string>> PrivateLines(
    const std::vector<game_model::Move>& moves) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const game_model::Move& move : moves) {
    for (const auto& [to, text] : move.note.to) {
      for (const std::string& line : text) lines.emplace_back(to, line);
    }
  }
  return lines;
}

// What the whole game needs of its transport. Each may fail the test (with ASSERT); the game
// stops there.
struct GameOfThreeTransport {
  // drex-host `command` ("new" or "run") of the player's installation, with this key script.
  std::function<test_support::CommandRun(const std::string& command, const std::string& name,
                                         const std::string& keys)>
      play;
  // Before the mover's run of move kReadInClient: the player's other mail client reads the turn
  // that waits for the move.
  std::function<void(const std::string& mover)> read_in_client;
  // After each move's run: until what it sent has arrived (nothing, where a run hands it over
  // at once).
  std::function<void(const std::string& mover)> delivered;
  // The game's identifier, from the first turn in the player's mailbox.
  std::function<std::string(const std::string& name)> first_game;
};

// The move before which its mover reads the turn in the other client.
inline constexpr std::size_t kReadInClient = 3;

// Plays `moves` in `game` through the transport: the first with drex-host new, each other with
// drex-host run of its mover, and every move to see, and the result, shown at once with a run
// of its addressee. `sent` gets every turn each move sent.
inline void PlayGameOfThree(const GameOfThreeTransport& transport,
                            const std::vector<game_model::Move>& moves, game_model::MailGame& game,
                            std::vector<Expected>& sent) {
  using game_model::MailGame;
  for (std::size_t m = 0; m < moves.size(); ++m) {
    const std::string mover = game.Mover();
    SCOPED_TRACE("move " + std::to_string(m + 1) + " by " + mover);
    if (m == kReadInClient) {
      transport.read_in_client(mover);
      if (testing::Test::HasFatalFailure()) return;
    }
    const test_support::CommandRun run =
        m == 0 ? transport.play("new", mover, game.FirstMoveKeys(moves[m]))
               : transport.play("run", mover, game.MoveKeys(moves[m]));
    ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
    transport.delivered(mover);
    if (testing::Test::HasFatalFailure()) return;
    if (m == 0) game.Start(transport.first_game(game.Next()));
    game.Play(moves[m]);
    for (const Expected& turn : TurnsOfLastMove(game, moves[m].note)) {
      sent.push_back(turn);
      if (turn.kind == "P") continue;
      const test_support::CommandRun shown = transport.play("run", turn.to, MailGame::ShowKeys());
      ASSERT_EQ(shown.status, 0) << turn.to << ": " << shown.stdout_text << shown.stderr_text;
    }
  }
}

// What the host says of a finished game.
inline std::string ResultSentence(const game_model::MailGame& game) {
  return "game over at move " + std::to_string(game.move_count()) + ": " + game.LastMover() +
         " won";
}

}  // namespace host_test
