#include "host/referee.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "exchange/game_restore.h"
#include "exchange/incoming_file.h"
#include "exchange/message_text.h"
#include "host/turn_kind.h"
#include "platform/fixed_record.h"
#include "platform/shown_text.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "rules/rules.h"

namespace drex_host {

namespace {

// A text as a mail run of the game reads it: cut to the incoming record's text field, split,
// and read by the game's own steps.
struct ReadText {
  TextFields fields;  // as split: the board restore has not cut the GAME fields
  std::string ident;
  int moveCount = 0;
  std::string modeLetter;
  std::vector<std::string> players;  // slots 1 to the highest named one, names right-trimmed
  BoardRows board;
  int pieces = 0;
  int lastMoveColumn = 0;
  int boardField = 0;  // the field of the last GAME keyword; 0 when there is none
};

ReadText ReadGameText(std::string_view text) {
  FixedRecord record(kIncomingRecordLength);
  record.Set(kInText, text);
  ReadText read;
  read.fields = SplitFields(record.Get(kInText));
  const std::vector<std::string>& lines = read.fields.lines;
  const int count = read.fields.count;

  read.ident = std::string(FieldOf(lines, kGameIdentField));
  read.moveCount = DecimalValue(FieldOf(lines, kMoveCountField));
  read.modeLetter = ModeLetterIn(lines, count, "");

  PlayerSlots slots;
  ResetPlayerSlots(slots);
  RestorePlayersInto(lines, count, slots);
  std::size_t highest = 0;
  for (std::size_t slot = 1; slot <= 4; ++slot) {
    if (!RightTrimmed(slots.name[slot]).empty()) highest = slot;
  }
  for (std::size_t slot = 1; slot <= highest; ++slot) {
    read.players.push_back(RightTrimmed(slots.name[slot]));
  }

  // The column MarkLastMove rings: the first LASTMOVE field's.
  for (int i = 1; i <= count; ++i) {
    if (Contains(FieldOf(lines, i), kLastMoveKeyword)) {
      read.lastMoveColumn = LastMoveColumn(FieldOf(lines, i));
      break;
    }
  }

  // The game's writer puts the board after every message: a keyword typed in one comes before.
  for (int i = 1; i <= count; ++i) {
    if (Contains(FieldOf(lines, i), kGameKeyword)) read.boardField = i;
  }

  std::vector<std::string> cut = lines;
  ClearBoardRows(read.board);
  read.pieces = static_cast<int>(RestoreBoardInto(cut, count, read.board).size());
  return read;
}

// Cell (row, column) as the text writes it in its board section: "" when there is none.
std::string WrittenCell(const ReadText& read, int row, int column) {
  if (read.boardField == 0) return "";
  const int cell = kBoardColumns * (row - 1) + column;
  const std::string_view field = FieldOf(read.fields.lines, read.boardField + cell - 1);
  // The keyword shares its field with cell 1.
  return std::string(cell == 1 ? field.substr(field.size() - 1) : field);
}

char& CellOf(BoardRows& board, int row, int column) {
  return board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)];
}
char CellOf(const BoardRows& board, int row, int column) {
  return board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)];
}

std::string Shown(std::string_view text) {
  return platform::ShownInMessage(text);
}
std::string Quoted(std::string_view text) {
  return "\"" + Shown(text) + "\"";
}
std::string Number(long long value) {
  return std::to_string(value);
}

std::string Listed(const std::vector<std::string>& players) {
  std::string list;
  for (const std::string& name : players) list += (list.empty() ? "" : ", ") + Shown(name);
  return list.empty() ? "none" : list;
}

// Whose a cell is, for a reason: "empty", "ANN's", or the slot of a piece nobody plays.
std::string OwnerOf(char cell, const std::vector<std::string>& players) {
  if (cell == ' ') return "empty";
  const std::size_t slot = static_cast<std::size_t>(cell - '0');
  if (slot >= 1 && slot <= players.size()) return Shown(players[slot - 1]) + "'s";
  return std::string("slot ") + cell + "'s";
}

// x mod n for any x, n > 0.
std::size_t SlotIndex(long long x, std::size_t n) {
  const long long size = static_cast<long long>(n);
  return static_cast<std::size_t>(((x % size) + size) % size);
}

std::string SenderRefusal(const TurnMessage& turn, const std::optional<std::string>& address) {
  if (!address || turn.from == *address) return "";
  return "sent from " + Shown(turn.from) + ", but the roster gives " + Shown(turn.player) +
         "'s address as " + Shown(*address);
}

std::string OrderRefusal(const TurnMessage& turn, std::string_view digest,
                         const std::optional<KnownGame>& known) {
  const bool result = turn.kind == TurnKind::kResult;
  const std::string what = (result ? "a result at move " : "move ") + Number(turn.move);
  if (!known) {
    if (!result && turn.move == 1) return "";
    return what + " of a game not seen here before, which is joined at move 1";
  }
  const long long last = known->lastMove;
  if (known->finished) return what + ", but the game ended with its result at move " + Number(last);
  // A result carries the move count it came with: the game does not count the move that ends it.
  if (turn.move == (result ? last : last + 1)) return "";
  std::string reason = what + ", but the last move seen was " + Number(last);
  const auto taken = known->takenDigests.find(turn.move);
  if (!result && taken != known->takenDigests.end()) {
    reason += taken->second == digest
                  ? ": move " + Number(turn.move) + " was taken already"
                  : ": a second, different move " + Number(turn.move) + " (the first one stands)";
  }
  return reason;
}

std::string HeaderRefusal(const TurnMessage& turn, const ReadText& read) {
  if (read.ident != turn.gameIdent) {
    return "the text is of the game " + Quoted(read.ident) + ", the headers name " +
           Quoted(turn.gameIdent);
  }
  if (read.moveCount != turn.move) {
    return "the headers say move " + Number(turn.move) + ", the text move " +
           Number(read.moveCount);
  }
  if (read.modeLetter != ModeLetterOf(turn.kind)) {
    return "a turn of kind " + HeaderLetterOf(turn.kind) + ", but its text's mode letter is " +
           Quoted(read.modeLetter);
  }
  return "";
}

// The players and the fields every writer copies unchanged.
std::string GameRefusal(const ReadText& read, const std::optional<ReadText>& known) {
  std::vector<std::string> sorted = read.players;
  std::sort(sorted.begin(), sorted.end());
  const bool named = std::none_of(sorted.begin(), sorted.end(),
                                  [](const std::string& name) { return name.empty(); });
  if (sorted.size() < 2 || !named ||
      std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    return "the text's players (" + Listed(read.players) + ") are not two to four different names";
  }
  if (!known) return "";
  if (read.players != known->players) {
    return "the text's players are " + Listed(read.players) + "; the game's are " +
           Listed(known->players);
  }
  const char* const kCopied[] = {"", "first field", "second field", "date"};
  for (int k = 1; k <= kGameDateField; ++k) {
    const std::string_view now = FieldOf(read.fields.lines, k);
    const std::string_view before = FieldOf(known->fields.lines, k);
    if (now != before) {
      return std::string("the text's ") + kCopied[k] + " is " + Quoted(now) + ", the game's " +
             Quoted(before);
    }
  }
  return "";
}

// Whether the mover is the player to move: the game starts with slot 1 and passes the move on
// to the next slot, so move n is the slot n mod the players', counted from 1; a result is the
// move after the one it counts. Sets `mover` to the mover's slot index (0-based).
std::string MoverRefusal(const TurnMessage& turn, const ReadText& read, std::size_t& mover) {
  const std::vector<std::string>& players = read.players;
  const auto it = std::find(players.begin(), players.end(), turn.player);
  if (it == players.end()) {
    return "the headers name " + Quoted(turn.player) + " as the mover, who does not play (" +
           Listed(players) + ")";
  }
  mover = static_cast<std::size_t>(it - players.begin());
  const bool result = turn.kind == TurnKind::kResult;
  const std::size_t due = SlotIndex(result ? turn.move : turn.move - 1LL, players.size());
  if (mover != due) {
    return (result ? std::string("the result") : "move " + Number(turn.move)) + " is " +
           Shown(turn.player) + "'s, but it was " + Shown(players[due]) + "'s turn";
  }
  if (result) {
    if (turn.next.empty()) return "";
    return "a result that names " + Quoted(turn.next) + " to move next";
  }
  const std::string& next = players[(mover + 1) % players.size()];
  if (turn.next == next) return "";
  return "the headers name " + Quoted(turn.next) + " to move next, but after " +
         Shown(turn.player) + " comes " + Shown(next);
}

std::string BoardRefusal(const TurnMessage& turn, const ReadText& read, const BoardRows& before,
                         std::size_t mover) {
  const int column = read.lastMoveColumn;
  if (column < 1 || column > kBoardColumns) {
    return "the last move names column " + Number(column) + ", which is not on the board";
  }
  const int row = LandingRowOn(before, column);
  if (row == 0) return "the last move is in column " + Number(column) + ", which was full";

  const int player = static_cast<int>(mover) + 1;
  BoardRows after = before;
  CellOf(after, row, column) = static_cast<char>('0' + player);
  const std::string piece =
      Shown(turn.player) + "'s piece in row " + Number(row) + " of column " + Number(column);

  // The cells in the order a person looks for the fault: the move's own first.
  std::vector<std::pair<int, int>> cells = {{row, column}};
  for (int r = 1; r <= kBoardRows; ++r) {
    for (int c = 1; c <= kBoardColumns; ++c) cells.emplace_back(r, c);
  }
  for (const auto& [r, c] : cells) {
    const char got = CellOf(read.board, r, c);
    const char wanted = CellOf(after, r, c);
    if (got == wanted) continue;
    return "the board is not the last one plus " + piece + ": row " + Number(r) + ", column " +
           Number(c) + " is " + OwnerOf(got, read.players) + ", not " +
           OwnerOf(wanted, read.players);
  }
  // The game would read a piece written above a hole as fallen; its writer never writes one.
  for (const auto& [r, c] : cells) {
    const char cell = CellOf(after, r, c);
    const std::string wanted(1, cell == ' ' ? '0' : cell);
    const std::string written = WrittenCell(read, r, c);
    if (written == wanted) continue;
    return "the board is not written as it lies: row " + Number(r) + ", column " + Number(c) +
           " is " + Quoted(written) + ", not " + Quoted(wanted);
  }

  WinLine line;
  const bool won = ScanForWin(read.board, row, column, player, line) == kWon;
  const bool full = read.pieces >= kBoardCells;
  if (turn.kind == TurnKind::kResult) {
    if (won || full) return "";
    return "a result, but " + piece + " makes no line of four and the board is not full (" +
           Number(read.pieces) + " pieces)";
  }
  if (won) {
    return "move " + Number(turn.move) + " gives " + Shown(turn.player) +
           " four in a row, which ends the game: it must be a result";
  }
  if (full) {
    return "move " + Number(turn.move) +
           " fills the board, which ends the game: it must be a result";
  }
  return "";
}

}  // namespace

std::string RefereeRefusal(const TurnMessage& turn, std::string_view digest,
                           const std::optional<KnownGame>& known,
                           const std::optional<std::string>& rosterAddress) {
  if (std::string reason = SenderRefusal(turn, rosterAddress); !reason.empty()) return reason;
  if (std::string reason = OrderRefusal(turn, digest, known); !reason.empty()) return reason;

  const ReadText read = ReadGameText(turn.text);
  if (std::string reason = HeaderRefusal(turn, read); !reason.empty()) return reason;

  std::optional<ReadText> before;
  if (known) before = ReadGameText(known->lastText);
  if (std::string reason = GameRefusal(read, before); !reason.empty()) return reason;

  std::size_t mover = 0;
  if (std::string reason = MoverRefusal(turn, read, mover); !reason.empty()) return reason;

  // A player joining at move 1 takes the board from it: the empty board plus the one piece.
  BoardRows empty;
  ClearBoardRows(empty);
  return BoardRefusal(turn, read, before ? before->board : empty, mover);
}

}  // namespace drex_host
