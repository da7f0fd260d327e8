// The referee's judgement of a turn against what an installation knows of the game: genuine
// turns of games played by the game model are taken, and each turn changed in one thing is
// refused with a reason that names the fault.

#include "host/referee.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exchange/game_restore.h"
#include "exchange/incoming_file.h"
#include "exchange/message_text.h"
#include "game_model.h"
#include "platform/fixed_record.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "support/case_names.h"

namespace {

using drex_host::KnownGame;
using drex_host::RefereeRefusal;
using drex_host::TurnKind;
using drex_host::TurnMessage;
using game_model::MailGame;
using test_support::PrintTo;

constexpr const char* kIdent = "14.03.07.88412";

std::string AddressOf(const std::string& name) {
  std::string local;
  for (const char c : name) local += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return local + "@example.org";
}

// The turn the last mover's host sends to `to`, as the host makes it: a play to the next player,
// the move to be shown to the others, the result to everybody.
TurnMessage TurnTo(const MailGame& game, const std::string& to) {
  TurnMessage turn;
  turn.from = AddressOf(game.LastMover());
  turn.to = AddressOf(to);
  turn.messageId = "move" + std::to_string(game.pieces()) + "." + to + "@drex-host";
  turn.gameIdent = game.ident();
  turn.move = game.move_count();
  turn.player = game.LastMover();
  if (game.over()) {
    turn.kind = TurnKind::kResult;
    turn.text = game.Text(to);
  } else if (to == game.Mover()) {
    turn.kind = TurnKind::kPlay;
    turn.next = game.Mover();
    turn.text = game.Text(to);
  } else {
    turn.kind = TurnKind::kMove;
    turn.next = game.Mover();
    turn.text = game.ShownText(to);
  }
  return turn;
}

// What one installation knows of a game, kept as its history keeps it. The text stands for its
// own digest.
struct Seat {
  std::optional<KnownGame> known;
  void Take(const TurnMessage& turn) {
    if (!known) known = KnownGame{};
    known->lastText = turn.text;
    known->lastMove = turn.move;
    if (turn.kind == TurnKind::kResult) known->finished = true;
    if (turn.kind != TurnKind::kResult) known->takenDigests[turn.move] = turn.text;
  }
};

std::string Judged(const TurnMessage& turn, const std::optional<KnownGame>& known) {
  return RefereeRefusal(turn, turn.text, known, AddressOf(turn.player));
}

// The turn `seat` of `game` receives after the last move, or, for the seat that made it, the
// one it sent to the first other player.
TurnMessage TurnSeen(const MailGame& game, const std::string& seat) {
  if (game.LastMover() != seat) return TurnTo(game, seat);
  for (const std::string& player : game.players()) {
    if (player != seat) return TurnTo(game, player);
  }
  return {};
}

// ---- editing a text, field by field ----

using game_model::FieldsOf;
using game_model::Joined;

// The number (from 1) of the first field beginning with `start`.
std::size_t FieldStarting(const std::string& text, const std::string& start) {
  const std::vector<std::string> fields = FieldsOf(text);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].rfind(start, 0) == 0) return i + 1;
  }
  throw std::logic_error("no field begins with " + start);
}

std::string WithField(const std::string& text, std::size_t number, const std::string& value) {
  std::vector<std::string> fields = FieldsOf(text);
  fields.at(number - 1) = value;
  return Joined(fields);
}

// Cell (row, column) written as `value`: '0' empty, '1'..'4' a piece.
std::string WithCell(const std::string& text, int row, int column, char value) {
  const std::size_t game = FieldStarting(text, "GAME=");
  const auto cell = static_cast<std::size_t>(10 * (row - 1) + column);
  return WithField(text, game + cell - 1, (cell == 1 ? "GAME=" : "") + std::string(1, value));
}

std::string WithLastMove(const std::string& text, int column) {
  return WithField(text, FieldStarting(text, "LASTMOVE="), "LASTMOVE=" + std::to_string(column));
}

// ---- the table ----

// ANN, BOB and CAT drop into columns 1, 2 and 3 in turn; ANN's fourth piece in column 1 wins at
// the tenth piece, a result that carries move 9.
const std::vector<int> kColumns = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1};

MailGame PlayedTo(std::size_t pieces, const std::vector<int>& columns = kColumns) {
  MailGame game({"ANN", "BOB", "CAT"});
  game.Start(kIdent);
  for (std::size_t k = 0; k < pieces; ++k) game.Play({columns.at(k), {}});
  return game;
}

// BOB's installation after the first `pieces` pieces.
std::optional<KnownGame> BobAfter(std::size_t pieces) {
  Seat bob;
  for (std::size_t k = 1; k <= pieces; ++k) bob.Take(TurnSeen(PlayedTo(k), "BOB"));
  return bob.known;
}

struct Situation {
  TurnMessage turn;
  std::optional<KnownGame> known;
};

// BOB sent move 2; CAT's move 3 (his piece in row 8 of column 3) comes to be shown to him.
Situation Third() {
  return {TurnTo(PlayedTo(3), "BOB"), BobAfter(2)};
}
// BOB saw CAT's move 9; ANN's fourth piece in column 1 ends the game.
Situation Last() {
  return {TurnTo(PlayedTo(10), "BOB"), BobAfter(9)};
}
Situation Changed(Situation s, const std::function<void(TurnMessage&)>& change) {
  change(s.turn);
  return s;
}

struct Case {
  const char* what;
  std::function<Situation()> make;
  std::string reason;  // written out by hand; "" when the turn is taken
};

std::vector<Case> Cases() {
  const std::string plus_cats_piece =
      "the board is not the last one plus CAT's piece in row 8 of column 3";
  return {
      // Genuine turns.
      {"move 1 of a game new here",
       [] {
         return Situation{TurnTo(PlayedTo(1), "BOB"), {}};
       },
       ""},
      {"a move to be shown", Third, ""},
      {"the next move to play",
       [] {
         return Situation{TurnTo(PlayedTo(4), "BOB"), BobAfter(3)};
       },
       ""},
      {"a result with a real four", Last, ""},

      // The sender and the order of the turns.
      {"another sender",
       [] { return Changed(Third(), [](TurnMessage& t) { t.from = "mallory@evil.example"; }); },
       "sent from mallory@evil.example, but the roster gives CAT's address as cat@example.org"},
      {"move count plus 0",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.move = 2;
           t.text = WithField(t.text, 5, "2");
         });
       },
       "move 2, but the last move seen was 2: a second, different move 2 (the first one stands)"},
      {"move count plus 2",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.move = 4;
           t.text = WithField(t.text, 5, "4");
         });
       },
       "move 4, but the last move seen was 2"},
      {"a move count at the end of the range",
       [] {
         Situation s = Third();
         s.known->lastMove = std::numeric_limits<int>::max() - 1;
         s.turn.move = std::numeric_limits<int>::max();
         return s;
       },
       "the headers say move 2147483647, the text move 3"},
      {"a move count below any move",
       [] {
         Situation s = Third();
         s.known->lastMove = std::numeric_limits<int>::max();
         s.turn.move = std::numeric_limits<int>::min();
         return s;
       },
       "move -2147483648, but the last move seen was 2147483647"},
      {"a game joined after its first move",
       [] {
         return Situation{Third().turn, {}};
       },
       "move 3 of a game not seen here before, which is joined at move 1"},
      {"a replay with a new Message-ID",
       [] {
         Situation s{TurnTo(PlayedTo(1), "BOB"), BobAfter(2)};
         s.turn.messageId = "again@drex-host";
         return s;
       },
       "move 1, but the last move seen was 2: move 1 was taken already"},
      {"a fork",
       [] {
         return Situation{TurnTo(PlayedTo(1, {5}), "BOB"), BobAfter(2)};
       },
       "move 1, but the last move seen was 2: a second, different move 1 (the first one stands)"},
      {"a turn after the result",
       [] {
         Situation s{TurnTo(PlayedTo(1), "BOB"), BobAfter(10)};
         s.turn.messageId = "again@drex-host";
         return s;
       },
       "move 1, but the game ended with its result at move 9"},

      // The headers against the text.
      {"the text of another game",
       [] {
         return Changed(Third(),
                        [](TurnMessage& t) { t.text = WithField(t.text, 4, "14.03.07.88413"); });
       },
       "the text is of the game \"14.03.07.88413\", the headers name \"14.03.07.88412\""},
      {"the text's move count changed",
       [] { return Changed(Third(), [](TurnMessage& t) { t.text = WithField(t.text, 5, "4"); }); },
       "the headers say move 3, the text move 4"},
      {"kind P on a move to be shown",
       [] { return Changed(Third(), [](TurnMessage& t) { t.kind = TurnKind::kPlay; }); },
       "a turn of kind P, but its text's mode letter is \"M\""},
      {"another next player",
       [] { return Changed(Third(), [](TurnMessage& t) { t.next = "BOB"; }); },
       "the headers name \"BOB\" to move next, but after CAT comes ANN"},

      // The players, the game's first fields and whose turn it was.
      {"a player renamed",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.text = WithField(t.text, FieldStarting(t.text, "PLAY=") + 3, "BOBBY");
         });
       },
       "the text's players are ANN, BOBBY, CAT; the game's are ANN, BOB, CAT"},
      {"the first field changed",
       [] {
         return Changed(Third(),
                        [](TurnMessage& t) { t.text = WithField(t.text, 1, "Dropline by post"); });
       },
       "the text's first field is \"Dropline by post\", the game's \"Dropline by mail\""},
      {"a new game of one player twice",
       [] {
         Situation s{TurnTo(PlayedTo(1), "BOB"), {}};
         s.turn.text = WithField(s.turn.text, FieldStarting(s.turn.text, "PLAY=") + 3, "ANN");
         return s;
       },
       "the text's players (ANN, ANN, CAT) are not two to four different names"},
      {"a mover out of turn",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.from = AddressOf("ANN");
           t.player = "ANN";
           t.next = "BOB";
           t.text = WithCell(t.text, 8, 3, '1');
         });
       },
       "move 3 is ANN's, but it was CAT's turn"},

      // The board.
      {"a piece removed",
       [] {
         return Changed(Third(), [](TurnMessage& t) { t.text = WithCell(t.text, 8, 2, '0'); });
       },
       plus_cats_piece + ": row 8, column 2 is empty, not BOB's"},
      {"a piece added",
       [] {
         return Changed(Third(), [](TurnMessage& t) { t.text = WithCell(t.text, 7, 1, '1'); });
       },
       plus_cats_piece + ": row 7, column 1 is ANN's, not empty"},
      {"a piece in the wrong column",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.text = WithCell(WithCell(t.text, 8, 3, '0'), 8, 4, '3');
         });
       },
       plus_cats_piece + ": row 8, column 3 is empty, not CAT's"},
      {"a floating piece",
       [] {
         return Changed(Third(), [](TurnMessage& t) {
           t.text = WithCell(WithCell(t.text, 8, 3, '0'), 5, 3, '3');
         });
       },
       "the board is not written as it lies: row 8, column 3 is \"0\", not \"3\""},
      {"a last move off the board",
       [] { return Changed(Third(), [](TurnMessage& t) { t.text = WithLastMove(t.text, 11); }); },
       "the last move names column 11, which is not on the board"},
      {"a first move on a board with two pieces",
       [] {
         Situation s{TurnTo(PlayedTo(1), "BOB"), {}};
         s.turn.text = WithCell(s.turn.text, 8, 9, '2');
         return s;
       },
       "the board is not the last one plus ANN's piece in row 8 of column 1: row 8, column 9 is "
       "BOB's, not empty"},

      // What the board shows at the end.
      {"a result without four",
       [] {
         MailGame game = PlayedTo(9);
         game.Play({5, {}});
         Situation s{TurnTo(game, "BOB"), BobAfter(9)};
         s.turn.kind = TurnKind::kResult;
         s.turn.next = "";
         s.turn.move = 9;
         s.turn.text = WithField(WithField(s.turn.text, 5, "9"), 6, "R");
         return s;
       },
       "a result, but ANN's piece in row 8 of column 5 makes no line of four and the board is "
       "not full (10 pieces)"},
      {"a result with four but for the wrong player",
       [] {
         return Changed(Last(), [](TurnMessage& t) {
           t.text = WithLastMove(WithCell(WithCell(t.text, 5, 1, '0'), 5, 2, '2'), 2);
         });
       },
       "the board is not the last one plus ANN's piece in row 5 of column 2: row 5, column 2 is "
       "BOB's, not ANN's"},
      {"a winning move passed on as a play",
       [] {
         return Changed(Last(), [](TurnMessage& t) {
           t.kind = TurnKind::kPlay;
           t.next = "BOB";
           t.move = 10;
           t.text = WithField(WithField(t.text, 5, "10"), 6, "P");
         });
       },
       "move 10 gives ANN four in a row, which ends the game: it must be a result"},
  };
}

class RefereeTest : public testing::TestWithParam<Case> {};

TEST_P(RefereeTest, NamesTheFirstFault) {
  const Situation s = GetParam().make();
  EXPECT_EQ(Judged(s.turn, s.known), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Referee, RefereeTest, testing::ValuesIn(Cases()),
                         test_support::NameFromWhat());

TEST(Referee, TakesNoAddressItDoesNotKnowAsAnotherSender) {
  const Situation s = Third();
  EXPECT_EQ(RefereeRefusal(s.turn, s.turn.text, s.known, std::nullopt), "");
}

TEST(Referee, EscapesWhatTheMailHolds) {
  Situation s = Third();
  s.turn.next = "EVE\x1b[2J\xff";
  EXPECT_EQ(Judged(s.turn, s.known),
            "the headers name \"EVE\\x1B[2J\\xFF\" to move next, but after CAT comes ANN");
}

// A text cut short loses its last fields, and the board or the last move with them: only a cut
// after the last move's column, in what nothing reads, leaves a turn that may be played.
TEST(Referee, RefusesATextCutShortBeforeItsEndField) {
  const Situation s = Third();
  const std::size_t last_move_end = s.turn.text.rfind(":STOP");
  ASSERT_EQ(s.turn.text.substr(last_move_end - 10), "LASTMOVE=3:STOP");
  for (std::size_t length = 0; length <= s.turn.text.size(); ++length) {
    TurnMessage cut = s.turn;
    cut.text.resize(length);
    const std::string reason = Judged(cut, s.known);
    EXPECT_EQ(reason.empty(), length >= last_move_end) << length << ": " << reason;
  }
}

// Two players fill the board without a line of four: the 80th piece is a draw.
TEST(Referee, AFullBoardIsADraw) {
  // clang-format off
  const std::vector<int> columns = {
      1, 1, 5, 1, 1, 2, 1, 1, 2, 1, 1, 3, 2, 2, 7, 2, 2, 3, 2, 2, 3, 4, 3, 3, 4, 3, 3,
      5, 3, 5, 4, 4, 5, 4, 4, 6, 4, 4, 5, 5, 6, 5, 5, 8, 6, 6, 7, 6, 6, 7, 6, 6, 9, 7,
      7, 8, 7, 7, 8, 7, 8, 8, 9, 8, 8, 9, 8, 10, 10, 9, 10, 10, 9, 10, 9, 9, 10, 9, 10, 10};
  // clang-format on
  MailGame game({"ANN", "BOB"});
  game.Start(kIdent);
  std::map<std::string, Seat> seats;
  Seat ann_before_last;
  for (const int column : columns) {
    game.Play({column, {}});
    const std::string to = game.LastMover() == "ANN" ? "BOB" : "ANN";
    const TurnMessage turn = TurnTo(game, to);
    ASSERT_EQ(Judged(turn, seats[to].known), "") << "piece " << game.pieces();
    if (game.over()) ann_before_last = seats["ANN"];
    seats[to].Take(turn);
    seats[game.LastMover()].Take(turn);
  }
  ASSERT_TRUE(game.over());
  ASSERT_FALSE(game.won());
  ASSERT_EQ(game.LastMover(), "BOB");

  // The same last piece passed on as if the game went on.
  TurnMessage play = TurnTo(game, "ANN");
  play.kind = TurnKind::kPlay;
  play.next = "ANN";
  play.move = 80;
  play.text = WithField(WithField(play.text, 5, "80"), 6, "P");
  EXPECT_EQ(Judged(play, ann_before_last.known),
            "move 80 fills the board, which ends the game: it must be a result");
}

// ---- random games ----

// What the game reads of a text, by its own reader: every field by position it uses, the mode
// letter, the players, the board and the column of the last move. The messages and the
// players' flags are left out: they are no part of the game's state.
struct Meaning {
  std::vector<std::string> head;
  int moveCount = 0;
  std::string mode;
  std::vector<std::string> players;
  BoardRows board;
  int lastMove = 0;
  bool operator==(const Meaning&) const = default;
};

Meaning MeaningOf(const std::string& text) {
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInText, text);
  TextFields fields = SplitFields(record.Get(kInText));
  Meaning meaning;
  for (int k = 1; k <= 4; ++k) meaning.head.emplace_back(FieldOf(fields.lines, k));
  meaning.moveCount = DecimalValue(FieldOf(fields.lines, kMoveCountField));
  meaning.mode = ModeLetterIn(fields.lines, fields.count, "");
  PlayerSlots slots;
  ResetPlayerSlots(slots);
  RestorePlayersInto(fields.lines, fields.count, slots);
  for (std::size_t s = 1; s <= 4; ++s) meaning.players.push_back(RightTrimmed(slots.name[s]));
  for (int i = 1; i <= fields.count; ++i) {
    if (Contains(FieldOf(fields.lines, i), kLastMoveKeyword)) {
      meaning.lastMove = LastMoveColumn(FieldOf(fields.lines, i));
      break;
    }
  }
  ClearBoardRows(meaning.board);
  RestoreBoardInto(fields.lines, fields.count, meaning.board);
  return meaning;
}

bool SameMeaning(const TurnMessage& a, const TurnMessage& b) {
  return a.from == b.from && a.gameIdent == b.gameIdent && a.move == b.move && a.kind == b.kind &&
         a.player == b.player && a.next == b.next && MeaningOf(a.text) == MeaningOf(b.text);
}

const std::vector<std::string> kNames = {"ANN", "BOB", "CAT", "DAN"};

// The turn with one thing changed: a header the referee reads, or one field of the text
// (`field` its number, 0 for a header).
TurnMessage Mutated(TurnMessage turn, std::mt19937& random, std::string& what, std::size_t& field) {
  field = 0;
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  switch (std::uniform_int_distribution<int>(0, 9)(random)) {
    case 0:
      turn.from = AddressOf(pick({"ANN", "BOB", "CAT", "DAN", "MALLORY"}));
      what = "From " + turn.from;
      break;
    case 1:
      turn.move += std::uniform_int_distribution<int>(-2, 2)(random);
      what = "move " + std::to_string(turn.move);
      break;
    case 2:
      turn.kind = static_cast<TurnKind>(std::uniform_int_distribution<int>(0, 2)(random));
      what = "kind " + std::to_string(static_cast<int>(turn.kind));
      break;
    case 3:
      turn.player = pick({"ANN", "BOB", "CAT", "DAN", "EVE"});
      what = "player " + turn.player;
      break;
    case 4:
      turn.next = pick({"ANN", "BOB", "CAT", "DAN", ""});
      what = "next " + turn.next;
      break;
    default: {
      std::vector<std::string> fields = FieldsOf(turn.text);
      const std::size_t k =
          std::uniform_int_distribution<std::size_t>(0, fields.size() - 1)(random);
      const std::string value = pick({"",
                                      "0",
                                      "1",
                                      "2",
                                      "3",
                                      "4",
                                      "9",
                                      "x",
                                      "P",
                                      "M",
                                      "R",
                                      "ANN",
                                      "EVE",
                                      "GAME=1",
                                      "PLAY=2",
                                      "MESS=1",
                                      "LASTMOVE=3",
                                      "STOP",
                                      fields[k] + "x",
                                      fields[k].substr(0, fields[k].size() / 2)});
      what = "field " + std::to_string(k + 1) + " \"" + fields[k] + "\" -> \"" + value + "\"";
      field = k + 1;
      fields[k] = value;
      turn.text = Joined(fields);
    }
  }
  return turn;
}

TEST(RefereeProperty, TakesEveryGenuineTurnAndRefusesEveryChangeInMeaning) {
  std::mt19937 random(20261221);
  int genuine = 0;
  int refused = 0;
  int same_meaning = 0;
  int same_meaning_refused = 0;
  int first_turn_own = 0;
  for (int g = 0; g < 40; ++g) {
    const std::size_t count = std::uniform_int_distribution<std::size_t>(2, 4)(random);
    MailGame game(std::vector<std::string>(kNames.begin(), kNames.begin() + count));
    game.Start("14.03.07." + std::to_string(g));
    std::map<std::string, Seat> seats;
    std::vector<int> heights(11, 0);
    while (!game.over()) {
      std::vector<int> open;
      for (int c = 1; c <= 10; ++c) {
        if (heights[static_cast<std::size_t>(c)] < 8) open.push_back(c);
      }
      const int column =
          open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random)];
      ++heights[static_cast<std::size_t>(column)];
      game.Play({column, {}});
      const std::string where =
          "game " + std::to_string(g) + " piece " + std::to_string(game.pieces());

      for (const std::string& to : game.players()) {
        if (to == game.LastMover()) continue;
        Seat& seat = seats[to];
        const TurnMessage turn = TurnTo(game, to);
        ASSERT_EQ(Judged(turn, seat.known), "") << where << " to " << to;
        ++genuine;
        for (int m = 0; m < 3; ++m) {
          std::string what;
          std::size_t field = 0;
          const TurnMessage forged = Mutated(turn, random, what, field);
          if (forged.text == turn.text && SameMeaning(turn, forged)) continue;  // nothing changed
          const std::string reason = Judged(forged, seat.known);
          // A first turn brings the game's first fields and its players with it: changed, it is
          // another first turn, forged or not, unless it breaks a rule of its own.
          const std::size_t play = FieldStarting(turn.text, "PLAY=");
          if (!seat.known && field >= 1 &&
              (field <= 3 || (field > play && field <= play + 2 * count))) {
            ++first_turn_own;
            continue;
          }
          if (!SameMeaning(turn, forged)) {
            EXPECT_NE(reason, "") << where << " to " << to << ": " << what;
            ++refused;
            continue;
          }
          // Only the board's written form is held to more than the game reads of it.
          ++same_meaning;
          if (reason.empty()) continue;
          ++same_meaning_refused;
          EXPECT_EQ(reason.rfind("the board is not written as it lies", 0), 0u)
              << where << " to " << to << ": " << what << ": " << reason;
        }
        seat.Take(turn);
      }
      seats[game.LastMover()].Take(TurnSeen(game, game.LastMover()));
    }
  }
  std::cout << genuine << " genuine turns taken; " << refused << " changes in meaning refused; "
            << same_meaning << " changes of no meaning, " << same_meaning_refused
            << " of them refused for the board's written form; " << first_turn_own
            << " changes to a first turn's own fields\n";
  EXPECT_GT(refused, 1000);
}

}  // namespace
