#pragma once

// A whole mail game as its players play it, for the host's tests: the players in slot order,
// the board, the move count and what each mover writes. From these it gives the text each turn
// carries (written field by field by mail_records::Text, never by the game's writer) and the
// keys a player presses for a turn.
//
//   game_model::MailGame game({"ANN", "BOB"});
//   const std::string keys = game.FirstMoveKeys(move);  // keys before the move is played
//   game.Start(ident);                                 // the identifier the first text carries
//   game.Play(move);
//   game.Text();                                       // what ANN sent, mode "P"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/mail_records.h"

namespace game_model {

// A game text's fields, split at ":", and joined again: for tests that change one field.
inline std::vector<std::string> FieldsOf(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}
inline std::string Joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : ":") + fields[i];
  return text;
}

inline constexpr int kRows = 8;
inline constexpr int kColumns = 10;
inline constexpr int kCells = kRows * kColumns;
// The date of every game started at the tests' fixed clock (2026-12-21).
inline constexpr const char* kGameDate = "21-12-26";

// What a mover writes: up to three lines to all the others (asked only in games of more than
// two) and up to three lines to each player named in `to`; a player not named gets a blank
// message.
struct Note {
  std::vector<std::string> to_all;
  std::map<std::string, std::vector<std::string>> to;
};

struct Move {
  int column = 1;
  Note note;
};

class MailGame {
 public:
  explicit MailGame(std::vector<std::string> players, std::string origin_text = "Dropline by mail")
      : players_(std::move(players)) {
    text_.origin_text = std::move(origin_text);
    text_.origin_name = players_.front();
    text_.date = kGameDate;
    text_.identifier = "";
    text_.moves = "0";
    for (const std::string& name : players_) text_.players.push_back({name, 'Y'});
  }

  const std::vector<std::string>& players() const { return players_; }
  // The player who makes the next move, and the one after; after the end, the last mover.
  const std::string& Mover() const { return players_[static_cast<std::size_t>(mover_)]; }
  const std::string& Next() const {
    return players_[static_cast<std::size_t>(mover_ + 1) % players_.size()];
  }
  int move_count() const { return std::stoi(text_.moves); }
  int pieces() const { return pieces_; }
  bool over() const { return over_; }
  bool won() const { return won_; }
  const std::string& ident() const { return text_.identifier; }

  void Start(const std::string& ident) { text_.identifier = ident; }

  // Drops the mover's piece into the column with the mover's note. A line of four for the mover
  // or the 80th piece ends the game: the text then carries "R" and the move count it came with;
  // otherwise "P", the count plus one, and the move passes to the next slot.
  void Play(const Move& move) {
    if (over_) throw std::logic_error("the game is over");
    if (move.column < 1 || move.column > kColumns || height_[Index(move.column)] == kRows) {
      throw std::logic_error("no room in column " + std::to_string(move.column));
    }
    const int row = kRows - height_[Index(move.column)]++;  // 1 is the top row
    text_.board[Index(row)][Index(move.column)] = static_cast<char>('1' + mover_);
    ++pieces_;
    won_ = LineOfFour(row, move.column);
    over_ = won_ || pieces_ == kCells;
    text_.mode = over_ ? "R" : "P";
    if (!over_) text_.moves = std::to_string(move_count() + 1);
    text_.last_move = std::to_string(move.column);
    text_.messages = {{Mover(), "ALL", Body(move.note.to_all)}};
    for (const std::string& name : players_) {
      if (name == Mover()) continue;
      const auto it = move.note.to.find(name);
      text_.messages.push_back(
          {Mover(), name, Body(it == move.note.to.end() ? Lines{} : it->second)});
    }
    last_mover_ = mover_;
    if (!over_) mover_ = (mover_ + 1) % static_cast<int>(players_.size());
  }

  // The player who made the last move.
  const std::string& LastMover() const { return players_[static_cast<std::size_t>(last_mover_)]; }

  // The text of the last move as its mover sent it: mode "P" while the game goes on, "R" at the
  // end. ShownText is the same text with "M", as the host sends a move to be only shown. Given
  // an addressee, each text is as the host sends it to him: the body of every message to
  // another player is 120 spaces.
  std::string Text(const std::string& addressee = "") const {
    return mail_records::Text(For(addressee, text_));
  }
  std::string ShownText(const std::string& addressee = "") const {
    mail_records::GameText shown = For(addressee, text_);
    shown.mode = "M";
    return mail_records::Text(shown);
  }

  // The keys of the mover's run that starts the game: the number of players, each opponent from
  // the registry (which lists them in slot order, the highlight on the first row each time),
  // the mail system, then the move.
  std::string FirstMoveKeys(const Move& move) const {
    std::string keys =
        players_.size() == 2 ? "key Enter\n" : "key " + std::to_string(players_.size()) + "\n";
    for (std::size_t slot = 2; slot <= players_.size(); ++slot) {
      for (std::size_t down = 2; down < slot; ++down) keys += "key Down\n";
      keys += "key Enter\n";
    }
    return keys + "key Enter\n" + MoveOnlyKeys(move);
  }
  // The keys of the mover's run that takes a received turn: Enter at the message panel, then
  // the move.
  std::string MoveKeys(const Move& move) const { return "key Enter\n" + MoveOnlyKeys(move); }
  // The keys of a run that only shows a move or the result: the panel, then the prompt.
  static std::string ShowKeys() { return "key Enter\nkey Enter\n"; }

 private:
  using Lines = std::vector<std::string>;

  static std::size_t Index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

  static mail_records::GameText For(const std::string& addressee, mail_records::GameText text) {
    if (addressee.empty()) return text;
    for (mail_records::Message& message : text.messages) {
      if (message.to != "ALL" && message.to != addressee) message.body = std::string(120, ' ');
    }
    return text;
  }

  static std::string Body(const Lines& lines) {
    if (lines.size() > 3) throw std::logic_error("a message has three lines");
    const auto line = [&](std::size_t k) { return k < lines.size() ? lines[k] : std::string(); };
    return mail_records::Body(line(0), line(1), line(2));
  }

  // Any key at the move prompt, the column, Enter to drop, any key at the outcome, then the
  // composer: the message to all (more than two players), then one question per other player
  // in slot order (every flag is "Y": the game never sets one to "N").
  std::string MoveOnlyKeys(const Move& move) const {
    std::string keys = "key Enter\n";
    for (int c = 1; c < move.column; ++c) keys += "key Right\n";
    keys += "key Enter\nkey Enter\n";
    if (players_.size() > 2) keys += Written(move.note.to_all);
    for (const std::string& name : players_) {
      if (name == Mover()) continue;
      const auto it = move.note.to.find(name);
      keys += Written(it == move.note.to.end() ? Lines{} : it->second);
    }
    return keys;
  }

  // "n" for no message; else "y", the three lines (each typed, then Enter) and "y" at "Are you
  // happy with this message".
  static std::string Written(const Lines& lines) {
    if (lines.empty()) return "key n\n";
    std::string keys = "key y\n";
    for (std::size_t k = 0; k < 3; ++k) {
      if (k < lines.size() && !lines[k].empty()) keys += "type " + lines[k] + "\n";
      keys += "key Enter\n";
    }
    return keys + "key y\n";
  }

  char Cell(int row, int column) const {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) return '0';
    return text_.board[Index(row)][Index(column)];
  }

  bool LineOfFour(int row, int column) const {
    const char piece = Cell(row, column);
    constexpr std::array<std::pair<int, int>, 4> kDirections = {{{0, 1}, {1, 0}, {1, 1}, {1, -1}}};
    for (const auto& [dr, dc] : kDirections) {
      int run = 1;
      for (const int sign : {1, -1}) {
        for (int step = 1; Cell(row + sign * step * dr, column + sign * step * dc) == piece;
             ++step) {
          ++run;
        }
      }
      if (run >= 4) return true;
    }
    return false;
  }

  std::vector<std::string> players_;
  mail_records::GameText text_;
  std::array<int, kColumns> height_{};
  int pieces_ = 0;
  int mover_ = 0;  // index into players_
  int last_mover_ = 0;
  bool won_ = false;
  bool over_ = false;
};

}  // namespace game_model
