#pragma once

// The host's files of a mail run, written byte by byte from their layouts, so that a test hands
// the game an incoming game and reads what it leaves without asking the game how to write them.
//
//   mail_records::GameText game;
//   game.mode = "M";
//   game.players = {{"ANN", 'Y'}, {"BOB", 'N'}};
//   game.board[7] = "1200000000";  // row 8, the bottom row
//   const std::string record = mail_records::IncomingRecord("ANN", mail_records::Text(game));
//
// Every field is padded with spaces to its width; the host's own bytes between the fields of the
// incoming record are 'x', so a changed byte anywhere shows.

#include <array>
#include <cstddef>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"

namespace mail_records {

// A message body of spaces: a message nobody wrote.
inline const std::string kBlank(120, ' ');

inline std::string Padded(std::string text, std::size_t width) {
  if (text.size() > width) throw std::length_error("\"" + text + "\" is wider than its field");
  text.resize(width, ' ');
  return text;
}

// \DREX\DREX-IN.DAT: one record of 1676 bytes. Packet name 0/12, subject 40/25, sender 65/25,
// game text 146/1500, mail code 1673/3; every other byte is the host's.
inline constexpr std::size_t kIncomingLength = 1676;

// The incoming record's fields, for naming the one that differs (test_support::RecordsEqual).
inline constexpr test_support::NamedField kIncomingFields[] = {{"packet name", 0, 12},
                                                               {"subject", 40, 25},
                                                               {"sender", 65, 25},
                                                               {"text", 146, 1500},
                                                               {"mail code", 1673, 3}};

inline std::string IncomingRecord(const std::string& sender, const std::string& text,
                                  const std::string& subject = "DROPLINE GAME") {
  std::string record(kIncomingLength, 'x');
  record.replace(0, 12, Padded("DROPLINE", 12));
  record.replace(40, 25, Padded(subject, 25));
  record.replace(65, 25, Padded(sender, 25));
  record.replace(146, 1500, Padded(text, 1500));
  record.replace(1673, 3, "DRX");
  return record;
}

// \DREX\DREX-CFG.DAT: records of 80 bytes, byte 0 the kind.
inline constexpr std::size_t kConfigLength = 80;

inline std::string ConfigRecord(char kind, const std::string& text) {
  return Padded(std::string(1, kind) + text, kConfigLength);
}
// "A": the local user, a 25-character name.
inline std::string LocalUserRecord(const std::string& name) {
  return ConfigRecord('A', Padded(name, 25));
}
// "O": the option text; music plays when it holds "ON".
inline std::string OptionRecord(const std::string& text) {
  return ConfigRecord('O', text);
}
// "C": a face in use ("N"), its owner's 25-character name and the 8-character base name of the
// picture ("CAT" for CAT.FCE).
inline std::string FaceRecord(const std::string& name, const std::string& base) {
  return ConfigRecord('C', "N" + Padded(name, 25) + Padded(base, 8));
}

inline std::string Joined(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// \DREX\DREX-OUT.DAT: text 0/1500, name 1500/25, kind 1525/1. An abandoned turn is all blank
// but its kind.
inline constexpr std::size_t kOutgoingLength = 1526;
inline constexpr test_support::NamedField kOutgoingFields[] = {
    {"text", 0, 1500}, {"name", 1500, 25}, {"kind", 1525, 1}};

// The record of a composed turn: the text (cut at 1500), the next player's name, the kind.
inline std::string OutgoingRecord(const std::string& text, const std::string& next,
                                  const std::string& kind) {
  return Padded(text.substr(0, 1500), 1500) + Padded(next, 25) + kind;
}
inline std::string CancelRecord() {
  return std::string(1525, ' ') + "C";
}

// A message body: three lines of 40 characters, each padded with spaces.
inline std::string Body(const std::string& first, const std::string& second = "",
                        const std::string& third = "") {
  return Padded(first, 40) + Padded(second, 40) + Padded(third, 40);
}

struct Message {
  std::string from;
  std::string to;    // a player's name or "ALL"
  std::string body;  // 120 characters
};

struct Player {
  std::string name;
  char answered = 'N';
};

// The game text of a game in progress: its fields, joined by ":".
struct GameText {
  std::string origin_text = "DROPLINE";
  std::string origin_name = "ANN";
  std::string date = "01-06-94";
  std::string identifier = "12.00.00.1";
  std::string moves = "0";
  std::string mode = "M";
  std::vector<Message> messages;
  std::vector<Player> players;
  // Rows 1 (top) to 8 of the board, columns 1..10 left to right: '0' empty, '1'..'4' the slot
  // whose piece lies there. Cell 10 * (row - 1) + column of the text.
  std::array<std::string, 8> board = {"0000000000", "0000000000", "0000000000", "0000000000",
                                      "0000000000", "0000000000", "0000000000", "0000000000"};
  std::string last_move = "1";
};

// A game before its first move, as the new-game set-up hands it to the first mover: date,
// identifier and move count empty, mode "P", no messages, an empty board, no last move.
inline GameText FirstMoveGame(std::string origin_text, std::string origin_name,
                              std::vector<Player> players) {
  GameText game;
  game.origin_text = std::move(origin_text);
  game.origin_name = std::move(origin_name);
  game.date = "";
  game.identifier = "";
  game.moves = "";
  game.mode = "P";
  game.players = std::move(players);
  game.last_move = "0";
  return game;
}

inline std::string Text(const GameText& game) {
  std::vector<std::string> fields = {game.origin_text, game.origin_name, game.date,
                                     game.identifier,  game.moves,       game.mode};
  fields.push_back("MESS=" + std::to_string(game.messages.size()));
  for (const Message& m : game.messages) {
    if (m.body.size() != 120) {
      throw std::length_error("a body is 120 characters: \"" + m.body + "\"");
    }
    fields.push_back(m.from);
    fields.push_back(m.to);
    fields.push_back(m.body);
  }
  fields.push_back("PLAY=" + std::to_string(game.players.size()));
  for (const Player& p : game.players) {
    fields.push_back(p.name);
    fields.push_back(std::string(1, p.answered));
  }
  for (std::size_t cell = 0; cell < 80; ++cell) {
    const std::string value(1, game.board[cell / 10].at(cell % 10));
    fields.push_back(cell == 0 ? "GAME=" + value : value);
  }
  fields.push_back("LASTMOVE=" + game.last_move);
  fields.push_back("STOP");

  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ':';
    text += fields[i];
  }
  return text;
}

// "R": a player, in use ("N") or deleted ("Y"), and the 25-character name.
inline std::string PlayerRecord(const std::string& name, char flag = 'N') {
  return ConfigRecord('R', std::string(1, flag) + Padded(name, 25));
}
// "E" or "T": a mail system in use. Text 2..9 packet name, 10..19 format ("QWK", "BLUEWAVE"),
// 20..22 mail code, 23..30 packer, 31..38 unpacker, 39..58 description.
inline std::string MailSystemRecord(char kind, const std::string& packet, const std::string& format,
                                    const std::string& code, const std::string& packer = "",
                                    const std::string& unpacker = "",
                                    const std::string& description = "") {
  return ConfigRecord(kind, "N" + Padded(packet, 8) + Padded(format, 10) + Padded(code, 3) +
                                Padded(packer, 8) + Padded(unpacker, 8) + Padded(description, 20));
}

// The text ANN (slot 1) sends as the first move of a two-player game against BOB: her piece in
// column 4 (cell 74), a blank message to all and "Your move, Bob." to BOB. `head` is fields 1 to
// 4 of the new game, each followed by its ":". Written out field by field, not from GameText.
inline std::string AnnBobFirstMoveText(const std::string& head) {
  std::string text = head + "1:P:MESS=2";
  text += ":ANN:ALL:" + std::string(120, ' ');
  text += ":ANN:BOB:" + Padded("Your move, Bob.", 40) + std::string(80, ' ');
  text += ":PLAY=2:ANN:Y:BOB:Y";
  text += ":GAME=";
  for (int cell = 1; cell <= 80; ++cell) text += std::string(cell == 74 ? "1" : "0") + ":";
  return text + "LASTMOVE=4:STOP";
}

// Field 4 of a game text that begins with `head` (fields 1 to 3, each followed by its ":"), or ""
// when the text begins otherwise.
inline std::string IdentifierAfter(const std::string& text, const std::string& head) {
  if (text.compare(0, head.size(), head) != 0) return "";
  return text.substr(head.size(), text.find(':', head.size()) - head.size());
}

// A game identifier made at a time that `time` (a pattern for hh.mm.ss) matches: that time, ".",
// and a number below 200000 in decimal without leading zeros.
// The pattern of each time is built once: a test checks thousands of identifiers with one.
inline ::testing::AssertionResult IsGameIdent(const std::string& ident, const std::string& time) {
  static std::map<std::string, std::regex> patterns;
  auto pattern = patterns.find(time);
  if (pattern == patterns.end()) {
    pattern = patterns.emplace(time, std::regex("(?:" + time + R"()\.(0|[1-9][0-9]{0,5}))")).first;
  }
  std::smatch parts;
  if (!std::regex_match(ident, parts, pattern->second)) {
    return ::testing::AssertionFailure()
           << "\"" << ident << "\" is not a time matching " << time << ", \".\" and a number";
  }
  if (std::stol(parts[1]) >= 200000) {
    return ::testing::AssertionFailure() << "the number of \"" << ident << "\" is 200000 or more";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace mail_records
