// Whole mail games through drex-host and the real game, headless: installations that share a
// network folder, each turn carried as mail from one inbox to the next. After every run the
// incoming record the host wrote, every message it delivered (headers, body, and what Python's
// mail modules read from the inbox), the inbox flags, the history and the status report are
// compared with what a small model of the game (game_model.h) says they must be.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_model.h"
#include "host_test_support.h"
#include "support/case_names.h"
#include "support/golden.h"
#include "support/host_world.h"
#include "support/mail_records.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using game_model::Note;
using mail_records::Padded;
using test_support::HostWorld;
using test_support::PrintTo;
using test_support::ReadWholeFile;

constexpr const char* kDefaultText = "Dropline by mail";

// The address init gives a player: the name in lower case, a space as ".", at localhost.
std::string Address(const std::string& name) {
  std::string local;
  for (const char c : name) {
    local += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c == ' ' ? '.' : c;
  }
  return local + "@localhost";
}

// The incoming record the host writes: the subject at 40/25, the sender at 65/25 and the text
// at 146/1500, every other byte a space.
std::string HostRecord(const std::string& subject, const std::string& sender,
                       const std::string& text) {
  std::string record(mail_records::kIncomingLength, ' ');
  record.replace(40, 25, Padded(subject, 25));
  record.replace(65, 25, Padded(sender, 25));
  record.replace(146, 1500, Padded(text, 1500));
  return record;
}

// A new game's record after the run: the game wrote the packet name (0/12) and the mail code
// (1673/3) of the mail system MYBBS (QWK, code 001) into the host's record.
std::string NewGameRecordAfterSetUp(const std::string& text, const std::string& sender) {
  std::string record = HostRecord("NEW GAME", sender, text);
  record.replace(0, 12, Padded("MYBBS.QWK", 12));
  record.replace(1673, 3, "001");
  return record;
}

// The bytes as read-maildir.py shows them: every byte outside printable ASCII, and "\", as \xNN.
std::string Shown(std::string_view bytes) {
  return host_test::Escaped(std::string(bytes));
}

std::vector<std::string> SplitCrlf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\r\n", start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 2;
  }
}

// A turn the host is to deliver, and once delivered where it lies and what it holds.
struct Letter {
  std::string to;      // the addressee's player name
  std::string kind;    // "P", "M", "R"
  int move = 0;        // the move count of the text
  std::string player;  // who sent it
  std::string next;    // who moves next; "" for "R"
  std::string text;
  // Found in the addressee's inbox:
  std::string unique;  // the Maildir name without flags
  std::string flags;   // "" while it waits in new/
  std::string left;    // why a run left it waiting, as status says; "" when none did
  std::string bytes;   // the message as delivered
  std::string date;    // the Date and Message-ID headers' values as written
  std::string message_id;
  std::vector<std::string> roster;  // the game's players, whose addresses the letter carries
};

// Where the letter lies in its Maildir, as read-maildir.py names it.
std::string PlaceOf(const Letter& letter) {
  return letter.flags.empty() ? "new/" + letter.unique
                              : "cur/" + letter.unique + ":2," + letter.flags;
}

// The message is the letter's turn: the whole header block (Date and Message-ID by their form,
// kept in the letter), then a quoted-printable body of lines of at most 76 characters, none
// ending in white space, whose decoded bytes are the letter's text.
testing::AssertionResult IsMessageOf(const std::string& bytes, const std::string& ident,
                                     Letter& letter) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return testing::AssertionFailure() << "no end of the headers";
  const std::vector<std::string> headers = SplitCrlf(std::string_view(bytes).substr(0, end));
  const std::string move = std::to_string(letter.move);
  std::vector<std::string> expected = {
      "From: " + Address(letter.player),
      "To: " + Address(letter.to),
      "Date: ",
      "Message-ID: ",
      "Subject: Dropline " + ident + (letter.kind == "R" ? " result" : " move " + move),
      "MIME-Version: 1.0",
      "Content-Type: text/plain; charset=IBM437",
      "Content-Transfer-Encoding: quoted-printable",
      "X-Dropline-Game: " + ident,
      "X-Dropline-Move: " + move,
      "X-Dropline-Kind: " + letter.kind,
      "X-Dropline-Player: " + letter.player,
  };
  if (!letter.next.empty()) expected.push_back("X-Dropline-Next: " + letter.next);
  expected.push_back("X-Dropline-Length: " + std::to_string(letter.text.size()));
  for (const std::string& player : letter.roster) {
    expected.push_back("X-Dropline-Roster: " + Address(player) + " " + player);
  }
  const auto listed = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
  };
  if (headers.size() != expected.size()) {
    return testing::AssertionFailure()
           << "headers" << listed(headers) << "\nexpected" << listed(expected);
  }
  static const std::regex kDate(R"(Date: ((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] )"
                                R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} )"
                                R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9] \+0000))");
  static const std::regex kMessageId(R"(Message-ID: (<[!-;=?-~]+@[!-;=?-~]+>))");
  std::smatch date, id;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const bool same = i == 2   ? std::regex_match(headers[i], date, kDate)
                      : i == 3 ? std::regex_match(headers[i], id, kMessageId)
                               : headers[i] == expected[i];
    if (!same) return testing::AssertionFailure() << "header line " << i + 1 << ": " << headers[i];
  }
  letter.date = date[1];
  letter.message_id = id[1];

  const std::string body = bytes.substr(end + 4);
  if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) {
    return testing::AssertionFailure() << "the body does not end in CRLF";
  }
  std::string text;
  const std::vector<std::string> lines =
      SplitCrlf(std::string_view(body).substr(0, body.size() - 2));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.size() > 76 || (!line.empty() && (line.back() == ' ' || line.back() == '\t'))) {
      return testing::AssertionFailure()
             << "body line " << n + 1 << " too long or ending in white space: \"" << line << "\"";
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte < 0x20 || byte > 0x7E)
        return testing::AssertionFailure() << "a raw byte in line " << n + 1;
      if (line[i] != '=') {
        text += line[i];
      } else if (i + 1 == line.size()) {
        break;  // a soft break: the next line goes on
      } else {
        text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      }
    }
    if (n + 1 < lines.size() && (line.empty() || line.back() != '=')) {
      return testing::AssertionFailure() << "a hard line break in the body after line " << n + 1;
    }
  }
  return test_support::GameTextsEqual(letter.text, text);
}

// The value of a header, from a message of this host (one header per line).
std::string HeaderValue(const std::string& bytes, const std::string& name) {
  const std::string start = name + ": ";
  for (const std::string& line : SplitCrlf(bytes.substr(0, bytes.find("\r\n\r\n")))) {
    if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
  }
  return "";
}

// The pieces on the board of a game text: the cells after "GAME=" that hold a slot's digit.
int PiecesOnBoard(const std::string& text) {
  const std::size_t board = text.find("GAME=");
  if (board == std::string::npos) return 0;
  int pieces = 0;
  std::size_t at = board + 5;
  for (int cell = 0; cell < game_model::kCells && at < text.size(); ++cell) {
    const std::size_t end = text.find(':', at);
    const std::string field = text.substr(at, end - at);
    if (field.size() == 1 && field[0] >= '1' && field[0] <= '4') ++pieces;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return pieces;
}

// What the host says of a finished game.
std::string ResultSentence(const MailGame& game) {
  const std::string end = "game over at move " + std::to_string(game.move_count()) + ": ";
  if (game.won()) return end + game.LastMover() + " won";
  return end + "the board is full (" + game.LastMover() +
         " made the last move: a draw, unless that piece won)";
}

// The turns the host must send after the model's last move: the P to the next player and an M
// to each other one, or the R to every other player, in slot order.
std::vector<Letter> LettersOf(const MailGame& game) {
  std::vector<Letter> letters;
  const auto add = [&](const std::string& to, const char* kind, const std::string& next,
                       const std::string& text) {
    Letter letter;
    letter.to = to;
    letter.kind = kind;
    letter.move = game.move_count();
    letter.player = game.LastMover();
    letter.next = next;
    letter.text = text;
    letter.roster = game.players();
    letters.push_back(std::move(letter));
  };
  if (game.over()) {
    for (const std::string& name : game.players()) {
      if (name != game.LastMover()) add(name, "R", "", game.Text(name));
    }
    return letters;
  }
  add(game.Mover(), "P", game.Mover(), game.Text(game.Mover()));
  for (const std::string& name : game.players()) {
    if (name != game.LastMover() && name != game.Mover())
      add(name, "M", game.Mover(), game.ShownText(name));
  }
  return letters;
}

// The line a run prints after it sent the letters.
std::string SentSummary(const MailGame& game, const std::vector<Letter>& letters) {
  std::string line =
      game.over() ? "game " + game.ident() + ", " + ResultSentence(game) + ":"
                  : "game " + game.ident() + " move " + std::to_string(game.move_count()) + ":";
  for (const Letter& letter : letters) line += " " + letter.kind + " to " + letter.to;
  return line + "\n";
}

// Installations that play one game, and every letter of it as it must lie in their inboxes.
class WholeGame : public testing::Test {
 protected:
  // An installation per player; the first (who starts the game) has the others in its
  // registry in slot order, and the mail system MYBBS.
  void SetUpPlayers(const std::vector<std::string>& players) {
    players_ = players;
    for (const std::string& name : players) {
      const auto run = world_.Init(name);
      ASSERT_EQ(run.status, 0) << run.stderr_text;
      inbox_[name];
    }
    std::vector<std::string> args = {"config", world_.Dir(players.front()).string()};
    for (std::size_t i = 1; i < players.size(); ++i) {
      args.insert(args.end(), {"--add-player", players[i]});
    }
    args.insert(args.end(), {"--add-mail-system", "E,MYBBS,QWK,001"});
    const auto run = world_.Host(args);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }

  fs::path IncomingFile(const std::string& name) const {
    return world_.Dir(name) / "drive" / "DREX" / "DREX-IN.DAT";
  }

  // The oldest letter in the inbox that no run has taken yet.
  Letter* OldestWaiting(const std::string& name) {
    for (Letter& letter : inbox_[name]) {
      if (letter.flags.empty()) return &letter;
    }
    return nullptr;
  }

  // The mover's move: a new game when the game has no identifier yet (the text given to the
  // host, "" for its default), else the run that takes the P turn waiting for the mover, which
  // is then answered. Checks the run's output, the record the host wrote and what it sent.
  void PlayMove(MailGame& game, const Move& move, const std::string& text = "") {
    const std::string mover = game.Mover();
    SCOPED_TRACE(mover + " plays column " + std::to_string(move.column));
    test_support::CommandRun run;
    std::string record;
    Letter* answered = nullptr;
    if (game.ident().empty()) {
      const std::vector<std::string> extra =
          text.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--text", text};
      run = world_.New(mover, game.FirstMoveKeys(move), extra);
      record = NewGameRecordAfterSetUp(text.empty() ? kDefaultText : text, mover);
      // The identifier is the game's to choose: read it from the first letter, then check it.
      const std::vector<fs::path> first = HostWorld::MessagesIn(world_.Inbox(game.Next()), "new");
      ASSERT_EQ(first.size(), 1u) << run.stderr_text;
      const std::string ident = HeaderValue(ReadWholeFile(first.front()), "X-Dropline-Game");
      ASSERT_TRUE(mail_records::IsGameIdent(ident, R"(14\.03\.[0-5][0-9])"));
      game.Start(ident);
    } else {
      answered = OldestWaiting(mover);
      ASSERT_NE(answered, nullptr);
      ASSERT_EQ(answered->kind, "P");
      run = world_.Run(mover, game.MoveKeys(move));
      record = HostRecord("Dropline move " + std::to_string(answered->move), answered->player,
                          answered->text);
    }
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_TRUE(test_support::RecordsEqual(record, ReadWholeFile(IncomingFile(mover)),
                                           mail_records::kIncomingFields));
    game.Play(move);
    const std::vector<Letter> letters = LettersOf(game);
    EXPECT_EQ(run.stdout_text, SentSummary(game, letters));
    if (answered != nullptr) answered->flags = "S";
    ExpectDelivered(game.ident(), letters);
    for (const std::string& name : players_) ExpectInbox(name, game.ident());
  }

  // Runs the player's waiting turns up to the next P: each shows a move or the result and sends
  // nothing; the turn is then marked seen.
  void ShowWaiting(const std::string& name, const std::string& ident) {
    for (Letter* letter = OldestWaiting(name); letter != nullptr && letter->kind != "P";
         letter = OldestWaiting(name)) {
      SCOPED_TRACE(name + " is shown move " + std::to_string(letter->move) + " (" + letter->kind +
                   ")");
      const auto run = world_.Run(name, MailGame::ShowKeys());
      ASSERT_EQ(run.status, 0) << run.stderr_text;
      EXPECT_EQ(run.stderr_text, "");
      EXPECT_EQ(run.stdout_text, "game " + ident + " move " + std::to_string(letter->move) +
                                     " from " + letter->player + ": the " +
                                     (letter->kind == "R" ? "result" : "move") + " was shown\n");
      EXPECT_TRUE(test_support::RecordsEqual(
          HostRecord("Dropline move " + std::to_string(letter->move), letter->player, letter->text),
          ReadWholeFile(IncomingFile(name)), mail_records::kIncomingFields));
      letter->flags = "S";
      ExpectDelivered(ident, {});
      ExpectInbox(name, ident);
    }
  }

  // The messages that arrived in the inboxes since the last look are exactly `expected`, one
  // per addressee, each in new/.
  void ExpectDelivered(const std::string& ident, const std::vector<Letter>& expected) {
    for (const std::string& name : players_) {
      std::vector<fs::path> fresh;
      for (const fs::path& file : HostWorld::MessagesIn(world_.Inbox(name), "new")) {
        const std::string unique = file.filename().string();
        const auto& known = inbox_[name];
        if (std::none_of(known.begin(), known.end(),
                         [&](const Letter& l) { return l.unique == unique; })) {
          fresh.push_back(file);
        }
      }
      std::vector<Letter> wanted;
      for (const Letter& letter : expected) {
        if (letter.to == name) wanted.push_back(letter);
      }
      ASSERT_EQ(fresh.size(), wanted.size()) << "letters that arrived for " << name;
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        Letter letter = wanted[i];
        letter.unique = fresh[i].filename().string();
        letter.bytes = ReadWholeFile(fresh[i]);
        EXPECT_TRUE(IsMessageOf(letter.bytes, ident, letter)) << fresh[i];
        EXPECT_TRUE(message_ids_.insert(letter.message_id).second)
            << "a Message-ID used twice: " << letter.message_id;
        inbox_[name].push_back(std::move(letter));
      }
    }
  }

  // The inbox holds the letters and nothing else, each where its flags put it and as it was
  // delivered; Python's reader reads each as the turn it is.
  void ExpectInbox(const std::string& name, const std::string& ident) {
    SCOPED_TRACE("inbox of " + name);
    const fs::path inbox = world_.Inbox(name);
    std::vector<std::string> found;
    for (const char* folder : {"new", "cur"}) {
      for (const fs::path& file : HostWorld::MessagesIn(inbox, folder)) {
        found.push_back(std::string(folder) + "/" + file.filename().string());
      }
    }
    EXPECT_EQ(HostWorld::MessagesIn(inbox, "tmp").size(), 0u);
    std::vector<std::pair<std::string, std::string>> blocks;  // by the reader's name, its text
    std::vector<std::string> places;
    for (const Letter& letter : inbox_[name]) {
      const std::string place = PlaceOf(letter);
      places.push_back(place);
      if (fs::exists(inbox / place)) {
        EXPECT_TRUE(ReadWholeFile(inbox / place) == letter.bytes) << place << " changed";
      }
      const std::string size = std::to_string(letter.text.size());
      blocks.emplace_back(
          place.substr(4),
          "file " + place + "\nFrom: " + Address(letter.player) + "\nTo: " + Address(letter.to) +
              "\nDate: " + letter.date + "\nMessage-ID: " + letter.message_id +
              "\nSubject: Dropline " + ident +
              (letter.kind == "R" ? " result" : " move " + std::to_string(letter.move)) +
              "\nX-Dropline-Game: " + ident + "\nX-Dropline-Move: " + std::to_string(letter.move) +
              "\nX-Dropline-Kind: " + letter.kind + "\nX-Dropline-Player: " + letter.player +
              "\nX-Dropline-Next: " + (letter.next.empty() ? "<absent>" : letter.next) +
              "\nX-Dropline-Length: " + size + "\nbody-bytes: " + size +
              "\nbody: " + Shown(letter.text) + "\n\n");
    }
    std::sort(found.begin(), found.end());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(found, places);
    // The reader's blocks one by one, so that a failure shows the message that differs.
    std::sort(blocks.begin(), blocks.end());
    const auto read = test_support::ReadMaildir(inbox);
    EXPECT_EQ(read.status, 0) << read.stderr_text;
    std::vector<std::string> read_blocks;
    for (std::size_t start = 0, end; start < read.stdout_text.size(); start = end + 2) {
      end = read.stdout_text.find("\n\n", start);
      if (end == std::string::npos) end = read.stdout_text.size();
      read_blocks.push_back(read.stdout_text.substr(start, end + 2 - start));
    }
    ASSERT_EQ(read_blocks.size(), blocks.size()) << read.stdout_text;
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(read_blocks[i], blocks[i].second);
  }

  // history/<game>/ holds one file per turn the installation sent and per turn it took, each
  // the message as it travelled, named by its move count and direction.
  void ExpectHistory(const std::string& name, const std::string& ident) {
    SCOPED_TRACE("history of " + name);
    std::vector<std::string> expected;
    const auto entry = [](int move, const char* direction, const std::string& bytes) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "%04d-%s\n", move, direction);
      return prefix + bytes;
    };
    for (const auto& [to, letters] : inbox_) {
      for (const Letter& letter : letters) {
        if (letter.player == name) expected.push_back(entry(letter.move, "sent", letter.bytes));
        if (to == name && !letter.flags.empty()) {
          expected.push_back(entry(letter.move, "received", letter.bytes));
        }
      }
    }
    std::vector<std::string> games, actual;
    for (const auto& game : fs::directory_iterator(world_.Dir(name) / "history")) {
      games.push_back(game.path().filename().string());
    }
    EXPECT_EQ(games,
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{ident});
    if (expected.empty()) return;
    static const std::regex kName(R"(([0-9]{4})-(sent|received)-[0-9a-f]{16}\.eml)");
    for (const auto& file : fs::directory_iterator(world_.Dir(name) / "history" / ident)) {
      std::smatch parts;
      const std::string file_name = file.path().filename().string();
      ASSERT_TRUE(std::regex_match(file_name, parts, kName)) << file_name;
      actual.push_back(parts[1].str() + "-" + parts[2].str() + "\n" + ReadWholeFile(file.path()));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    const auto names = [](const std::vector<std::string>& entries) {
      std::vector<std::string> list;
      for (const std::string& e : entries) list.push_back(e.substr(0, e.find('\n')));
      return list;
    };
    ASSERT_EQ(names(actual), names(expected));
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_TRUE(actual[i] == expected[i])
          << names(actual)[i] << " is not the message as it travelled";
    }
  }

  // The status report: the game as its history tells it (the result, or the last move and whose
  // move it is), the turns waiting in the inbox oldest first, an empty outbox.
  std::string ExpectedStatus(const std::string& name, const MailGame& game) {
    std::string text = "installation of " + name + " <" + Address(name) + ">, inbox " +
                       world_.Inbox(name).string() + "\n";
    int kept = 0;
    const Letter* last = nullptr;
    bool result = false;
    for (const auto& [to, letters] : inbox_) {
      for (const Letter& letter : letters) {
        if (letter.player != name && (to != name || letter.flags.empty())) continue;
        ++kept;
        result = result || letter.kind == "R";
        if (last == nullptr || letter.move > last->move) last = &letter;
      }
    }
    if (kept == 0) {
      text += "no games yet\n";
    } else {
      std::string players;
      for (const std::string& player : game.players())
        players += (players.empty() ? "" : ", ") + player;
      text += "game " + game.ident() + " started 21-12-26, players " + players + ", " +
              std::to_string(kept) + " turns kept: ";
      if (result) {
        text += ResultSentence(game) + "\n";
      } else {
        text += "move " + std::to_string(last->move) + " made, " +
                (last->next == name ? "your move (" + name + ")" : last->next + "'s move") + "\n";
      }
    }
    // A turn that comes after a move not taken here yet waits apart, until that move is taken.
    const int known = last == nullptr ? 0 : last->move;
    std::string waiting, early;
    for (const Letter& letter : inbox_[name]) {
      if (!letter.flags.empty()) continue;
      const std::string what = letter.unique + ": game " + game.ident() + " move " +
                               std::to_string(letter.move) + " from " + letter.player + " (" +
                               (letter.kind == "P"   ? "your move"
                                : letter.kind == "M" ? "a move to see"
                                                     : "the result");
      const int made = letter.kind == "R" ? letter.move + 1 : letter.move;
      if (made > known + 1) {
        early += "early: " + what + "; it comes after move " + std::to_string(known + 1) +
                 ", not taken here yet)\n";
      } else {
        waiting += "waiting: " + what +
                   (letter.left.empty() ? "" : "; left waiting: " + letter.left) + ")\n";
      }
    }
    return text + (waiting.empty() ? "no turn waits in the inbox\n" : waiting) + early;
  }

  void ExpectStatus(const std::string& name, const MailGame& game) {
    const auto run = world_.Host({"status", world_.Dir(name).string()});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stdout_text, ExpectedStatus(name, game)) << "status of " << name;
  }

  HostWorld world_;
  std::vector<std::string> players_;
  std::map<std::string, std::vector<Letter>> inbox_;  // by addressee, in the order delivered
  std::set<std::string> message_ids_;
};

// ---- Games turn by turn, with new and run ----

struct GameCase {
  const char* what;
  std::vector<std::string> players;
  std::string text;         // the new game's text; "" for the host's default
  std::vector<Move> moves;  // the last makes four in a line
};

class WholeGameTurnByTurn : public WholeGame, public testing::WithParamInterface<GameCase> {};

// Each player, when the move is theirs, first takes the moves shown to them (the oldest turn
// first), then makes the move; at the end every other player takes what waits, the result last.
TEST_P(WholeGameTurnByTurn, EveryTurnCarriesTheGameAsItStands) {
  const GameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetUpPlayers(c.players));
  MailGame game(c.players, c.text.empty() ? kDefaultText : c.text);
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i + 1));
    ASSERT_FALSE(game.over()) << "the case's game ended early";
    if (i > 0) {
      ExpectStatus(game.Mover(), game);
      ASSERT_NO_FATAL_FAILURE(ShowWaiting(game.Mover(), game.ident()));
    }
    ASSERT_NO_FATAL_FAILURE(PlayMove(game, c.moves[i], c.text));
  }
  ASSERT_TRUE(game.won()) << "the case's last move makes no line of four";
  for (const std::string& name : c.players) {
    ASSERT_NO_FATAL_FAILURE(ShowWaiting(name, game.ident()));
  }
  // Nothing is left to take, nor taken twice.
  for (const std::string& name : c.players) {
    const auto run = world_.Run(name, MailGame::ShowKeys());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, "drex-host: No turn waits in " + world_.Inbox(name).string() + "\n");
  }
  for (const std::string& name : c.players) {
    ExpectInbox(name, game.ident());
    ExpectHistory(name, game.ident());
    ExpectStatus(name, game);
  }
}

// The messages of a move: a note to all and to some players; the rest blank.
Note ToAll(std::vector<std::string> lines,
           std::map<std::string, std::vector<std::string>> to = {}) {
  return Note{std::move(lines), std::move(to)};
}
Note To(std::map<std::string, std::vector<std::string>> to) {
  return Note{{}, std::move(to)};
}

// clang-format off
const GameCase kGames[] = {
    // ANN fills column 1, BOB column 2: ANN's fourth piece, move 7, wins.
    {"two players to a win", {"ANN", "BOB"}, "",
     {{1, To({{"BOB", {"Good luck, Bob."}}})},
      {2, To({{"ANN", {"Thanks, Ann.", "", "May the best one win."}}})},
      {1, {}}, {2, {}}, {1, {}}, {2, {}},
      {1, To({{"BOB", {"Four in a row, 2+2=4."}}})}}},
    // CAT WOMAN lays four along the bottom row (columns 3 to 6) with the twelfth move. The
    // game's text holds a byte above 0x7F (u with diaeresis in code page 437), which every
    // text carries on.
    {"three players with messages to all and to each", {"ANN", "BOB", "CAT WOMAN"},
     "Drei f\x81r alle",
     {{1, ToAll({"Hello, both of you.", "", "Let us play!"}, {{"BOB", {"You are next, Bob."}}})},
      {2, To({{"CAT WOMAN", {"Your move, Cat."}}, {"ANN", {"Hi Ann."}}})},
      {3, ToAll({"Watch the bottom row (or not)."})},
      {1, {}},
      {2, To({{"ANN", {"", "Second line only."}}})},
      {4, {}},
      {10, {}},
      {2, {}},
      {5, ToAll({"1234567890123456789012345678901234567890"})},
      {9, To({{"BOB", {"Block column 6, or she wins!"}}})},
      {10, {}},
      {6, ToAll({"Four in a row.", "Thanks for the game."}, {{"ANN", {"Back\\slash = 100%"}}})}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WholeGame, WholeGameTurnByTurn, testing::ValuesIn(kGames),
                         test_support::NameFromWhat());

// ---- A turn lost and taken again ----

struct LostRun {
  const char* what;
  std::string keys;
  bool abandoned;  // the game wrote the cancel record; else it wrote nothing
};

// BOB leaves his first turn in each way in turn (the cancel record of the first stays in his
// outgoing file for the runs after it); each time the turn waits in new/ as it came, nothing is
// sent or kept, and his next run with good keys makes the move as if nothing had happened.
TEST_F(WholeGame, ALostTurnWaitsAsItCameAndIsPlayedLater) {
  ASSERT_NO_FATAL_FAILURE(SetUpPlayers({"ANN", "BOB"}));
  MailGame game({"ANN", "BOB"});
  ASSERT_NO_FATAL_FAILURE(PlayMove(game, {3, To({{"BOB", {"Your move."}}})}));
  const Letter waiting = *OldestWaiting("BOB");
  const fs::path file = world_.Inbox("BOB") / PlaceOf(waiting);

  const LostRun kLost[] = {
      {"Esc at the message panel", "key Esc\n", true},
      {"Esc in the column chooser", "key Enter\nkey Enter\nkey Esc\n", false},
      {"Esc at the question of a message to ANN",
       "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n", false},
  };
  for (const LostRun& lost : kLost) {
    SCOPED_TRACE(lost.what);
    const auto run = world_.Run("BOB", lost.keys);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.stdout_text, "");
    const std::string why = lost.abandoned ? "abandoned" : "the game wrote nothing (status 0)";
    EXPECT_EQ(run.stderr_text, "drex-host: game " + game.ident() + " move 1 from ANN: " + why +
                                   "; the turn waits in " + file.string() + "\n");
    for (Letter& letter : inbox_["BOB"]) {
      if (letter.unique == waiting.unique) letter.left = why;
    }
    EXPECT_TRUE(test_support::RecordsEqual(HostRecord("Dropline move 1", "ANN", waiting.text),
                                           ReadWholeFile(IncomingFile("BOB")),
                                           mail_records::kIncomingFields));
    EXPECT_EQ(ReadWholeFile(file), waiting.bytes);
    ExpectDelivered(game.ident(), {});
    ExpectInbox("BOB", game.ident());
    ExpectHistory("BOB", game.ident());
    EXPECT_TRUE(fs::is_empty(world_.Dir("BOB") / "outbox"));
    ExpectStatus("BOB", game);
  }
  ASSERT_NO_FATAL_FAILURE(PlayMove(game, {3, To({{"ANN", {"Sorry, I was away."}}})}));
  ExpectHistory("ANN", game.ident());
  ExpectHistory("BOB", game.ident());
  ExpectStatus("ANN", game);
  ExpectStatus("BOB", game);
}

// ---- A game of four to a full board, played by drex-host play ----

// Row by row from the bottom, each row left to right: slot k's pieces lie where (10 * row +
// column) % 4 is k - 1, so every row and every diagonal changes colour at each step and each
// column alternates two slots. Nobody gets four in a line, and the 80th piece fills the board.
std::vector<int> FullBoardColumns() {
  std::vector<int> columns;
  for (int row = 0; row < game_model::kRows; ++row) {
    for (int column = 1; column <= game_model::kColumns; ++column) columns.push_back(column);
  }
  return columns;
}

TEST_F(WholeGame, FourPlayersFillTheBoardInOnePlay) {
  const std::vector<std::string> players = {"ANN", "BOB", "CAT", "DAN"};
  ASSERT_NO_FATAL_FAILURE(SetUpPlayers(players));
  const std::vector<int> columns = FullBoardColumns();
  // A few moves carry messages, which the M copies carry as well.
  std::map<std::size_t, Note> notes = {
      {0, ToAll({"Let us fill the board."})},
      {41, To({{"ANN", {"Halfway there."}}, {"DAN", {"", "", "Nearly."}}})},
      {79, ToAll({"Full.", "Nobody won.", "A draw."}, {{"ANN", {"Good game."}}})},
  };

  // Each installation's runs in the order its turns arrive: the move after a P, the show of an
  // M or the R.
  std::map<std::string, std::string> keys;
  const auto add_run = [&](const std::string& name, const std::string& run_keys) {
    keys[name] += (keys[name].empty() ? "" : "next-run\n") + run_keys;
  };
  MailGame model(players);
  for (std::size_t m = 0; m < columns.size(); ++m) {
    const Move move{columns[m], notes[m]};
    add_run(model.Mover(), m == 0 ? model.FirstMoveKeys(move) : model.MoveKeys(move));
    model.Play(move);
    for (const std::string& name : players) {
      if (name == model.LastMover() || (!model.over() && name == model.Mover())) continue;
      add_run(name, MailGame::ShowKeys());
    }
  }
  ASSERT_TRUE(model.over());
  ASSERT_FALSE(model.won());
  ASSERT_EQ(model.pieces(), game_model::kCells);

  std::vector<std::string> args = {"play"};
  for (const std::string& name : players) args.push_back(world_.Dir(name).string());
  for (const std::string& name : players) {
    args.insert(args.end(), {"--keys", world_.KeyFile(keys[name]).string()});
  }
  args.insert(args.end(), {"--clock", test_support::kHostClock});
  const auto run = world_.Host(args);
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");

  // The game's identifier, from the one game in ANN's history.
  std::vector<std::string> games;
  for (const auto& dir : fs::directory_iterator(world_.Dir("ANN") / "history")) {
    games.push_back(dir.path().filename().string());
  }
  ASSERT_EQ(games.size(), 1u);
  const std::string ident = games.front();
  ASSERT_TRUE(mail_records::IsGameIdent(ident, R"(14\.03\.[0-5][0-9])"));

  // The game again, now with its identifier: every letter it must have sent, by addressee, the
  // move count and kind (the R carries the count of the move before it, as the last M does).
  MailGame game(players);
  game.Start(ident);
  std::map<std::string, std::map<std::pair<int, std::string>, Letter>> expected;
  std::map<std::string, std::vector<std::string>> lines;  // what play prints of each, in order
  for (std::size_t m = 0; m < columns.size(); ++m) {
    const std::string mover = game.Mover();
    game.Play({columns[m], notes[m]});
    const std::vector<Letter> letters = LettersOf(game);
    lines[mover].push_back(mover + ": " + SentSummary(game, letters));
    for (const Letter& letter : letters) {
      expected[letter.to][{letter.move, letter.kind}] = letter;
      if (letter.kind != "P") {
        lines[letter.to].push_back(letter.to + ": game " + ident + " move " +
                                   std::to_string(letter.move) + " from " + mover + ": the " +
                                   (letter.kind == "R" ? "result" : "move") + " was shown\n");
      }
    }
  }

  // What play printed: each installation's runs in its order, then the end.
  std::map<std::string, std::vector<std::string>> printed;
  std::vector<std::string> rest;
  std::size_t start = 0;
  for (std::size_t end; (end = run.stdout_text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = run.stdout_text.substr(start, end + 1 - start);
    const std::string name = line.substr(0, line.find(':'));
    (std::find(players.begin(), players.end(), name) != players.end() ? printed[name] : rest)
        .push_back(line);
  }
  EXPECT_EQ(start, run.stdout_text.size());
  for (const std::string& name : players) EXPECT_EQ(printed[name], lines[name]) << name;
  const std::string end_line = "The result of the game " + ident + " was shown to every player\n";
  EXPECT_EQ(rest, std::vector<std::string>{end_line});
  EXPECT_TRUE(run.stdout_text.ends_with(end_line));

  // Every letter in every inbox, taken: the P answered, the M and R seen.
  for (const std::string& name : players) {
    SCOPED_TRACE("letters of " + name);
    for (const fs::path& file : HostWorld::MessagesIn(world_.Inbox(name), "cur")) {
      const std::string bytes = ReadWholeFile(file);
      const auto key = std::make_pair(std::stoi(HeaderValue(bytes, "X-Dropline-Move")),
                                      HeaderValue(bytes, "X-Dropline-Kind"));
      const auto it = expected[name].find(key);
      ASSERT_NE(it, expected[name].end()) << file;
      Letter letter = it->second;
      expected[name].erase(it);
      const std::string file_name = file.filename().string();
      letter.unique = file_name.substr(0, file_name.find(':'));
      letter.flags = "S";
      letter.bytes = bytes;
      EXPECT_TRUE(IsMessageOf(bytes, ident, letter)) << file;
      EXPECT_TRUE(message_ids_.insert(letter.message_id).second) << letter.message_id;
      inbox_[name].push_back(std::move(letter));
    }
    EXPECT_EQ(expected[name].size(), 0u) << "letters that never arrived";
  }
  // The result reached the three others with the full board and the last move's messages, each
  // with the notes to all and to him alone: ANN's "Good game." is hers.
  for (const std::string name : {"ANN", "BOB", "CAT"}) {
    const auto& letters = inbox_[name];
    const auto result =
        std::find_if(letters.begin(), letters.end(), [](const Letter& l) { return l.kind == "R"; });
    ASSERT_NE(result, letters.end()) << name;
    EXPECT_EQ(result->text, game.Text(name));
    EXPECT_EQ(result->text.find("Good game.") != std::string::npos, std::string(name) == "ANN");
    EXPECT_EQ(PiecesOnBoard(result->text), game_model::kCells) << name;
  }

  for (const std::string& name : players) {
    ExpectInbox(name, ident);
    ExpectHistory(name, ident);
    ExpectStatus(name, game);
  }
}

}  // namespace
