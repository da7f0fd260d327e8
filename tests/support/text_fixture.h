#pragma once

// Incoming game texts for the tests, written field by field: the fields joined by ":", as the
// writer of a game text joins them.

#include <string>
#include <vector>

#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "rules/game_state.h"

namespace incoming_test {

inline std::string Joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ':';
    text += fields[i];
  }
  return text;
}

// A message body: three lines, each space-padded to 40.
inline std::string Body(std::string first, std::string second = "", std::string third = "") {
  for (std::string* line : {&first, &second, &third}) line->resize(40, ' ');
  return first + second + third;
}

// The 80 board cell fields, "0" everywhere but the given (row, column, owner) cells; the first
// carries the "GAME=" keyword.
struct Piece {
  int row, column;
  char owner;
};
inline std::vector<std::string> BoardFields(const std::vector<Piece>& pieces) {
  std::vector<std::string> cells(kBoardCells, "0");
  for (const Piece& p : pieces) {
    cells[static_cast<std::size_t>(10 * (p.row - 1) + p.column - 1)] = std::string(1, p.owner);
  }
  cells[0] = "GAME=" + cells[0];
  return cells;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Puts the text into the incoming record and splits it, as reading the file would.
inline void Receive(const std::string& text, const std::string& sender = "ANN") {
  InRecord.Set(kInSubject, "DROPLINE GAME");
  InRecord.Set(kInSenderName, sender);
  InRecord.Set(kInText, text);
  SplitMessageText();
}

inline std::vector<std::string> StoredFields() {
  return std::vector<std::string>(MessageLines.begin() + 1,
                                  MessageLines.begin() + 1 + MessageLineCount);
}

}  // namespace incoming_test
