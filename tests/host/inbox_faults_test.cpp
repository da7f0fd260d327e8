// What `drex-host run` does with messages in the inbox that are no turn for the installation:
// each is left in the inbox as it is (name, flags and bytes), a refused turn is named on
// standard error once and in `status` with its reason, and nothing stops a good turn behind it
// from being played. The host's books, not the mailbox's flags, say which turns were played.
// Also what `new` refuses of its text.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/mail_message.h"
#include "host_test_support.h"
#include "support/case_names.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

const std::string kNewGameKeys = host_test::kNewGameOfTwo;
const std::string kMoveKeys = host_test::MoveInColumn(1);

// Every byte of a message shown, its lines kept.
std::string Escaped(const std::string& bytes) {
  return host_test::Escaped(bytes, true);
}

// `text` with every `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// BOB starts a game against ANN; its first move, the one good turn of these tests, is taken
// out of ANN's inbox so each test puts it where it wants.
class InboxFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(world_.Init("ANN").status, 0);
    ASSERT_EQ(world_.Init("BOB").status, 0);
    ASSERT_EQ(world_
                  .Host({"config", world_.Dir("BOB").string(), "--add-player", "ANN",
                         "--add-mail-system", "E,MYBBS,QWK,001"})
                  .status,
              0);
    const auto started = world_.New("BOB", kNewGameKeys);
    ASSERT_EQ(started.status, 0) << started.stderr_text;
    const std::vector<fs::path> arrived = HostWorld::MessagesIn(inbox_, "new");
    ASSERT_EQ(arrived.size(), 1u);
    good_ = ReadWholeFile(arrived[0]);
    fs::remove(arrived[0]);
    const ParsedTurn parsed = ParseTurnMessage(good_);
    ASSERT_TRUE(parsed.turn) << parsed.error;
    turn_ = *parsed.turn;
    ASSERT_EQ(turn_.kind, TurnKind::kPlay);
    ASSERT_EQ(turn_.next, "ANN");
  }

  // A message file in ANN's inbox, older than anything delivered after it.
  fs::path Drop(const std::string& folder, const std::string& name, const std::string& bytes,
                int seconds_old = 0) const {
    const fs::path file = folder.empty() ? inbox_ / name : inbox_ / folder / name;
    WriteWholeFile(file, bytes);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_old));
    return file;
  }

  std::string NoTurnLine() const { return "drex-host: No turn waits in " + inbox_.string() + "\n"; }

  // The messages BOB's inbox holds, as "<move> <kind>" lines.
  std::string BobHolds() const {
    std::string held;
    for (const char* folder : {"new", "cur"}) {
      for (const fs::path& file : HostWorld::MessagesIn(world_.Inbox("BOB"), folder)) {
        const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(file));
        held += parsed.turn ? std::to_string(parsed.turn->move) + " " +
                                  HeaderLetterOf(parsed.turn->kind) + "\n"
                            : "not a turn: " + file.filename().string() + "\n";
      }
    }
    return held;
  }

  HostWorld world_;
  const fs::path inbox_ = world_.Inbox("ANN");
  std::string good_;
  TurnMessage turn_;
};

// A message that is no turn here, and why the host says so.
struct BadMessage {
  const char* what;
  std::string (*bytes)(const TurnMessage& good, const std::string& good_bytes);
  // The reason named on standard error; "<path>" stands for the message's path.
  std::string (*why)(const TurnMessage& good);
};

const BadMessage kBadMessages[] = {
    {"a text of 1501 bytes",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.text = std::string(1500, 'x');
       std::string bytes = FormatTurnMessage(turn);
       bytes = ReplacedAll(bytes, "X-Dropline-Length: 1500\r\n", "X-Dropline-Length: 1501\r\n");
       return bytes.insert(bytes.find("\r\n\r\n") + 4, "x");
     },
     [](const TurnMessage&) {
       return std::string("the text is longer than the text field (1500 bytes)");
     }},
    {"a game none of whose players is the local user",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.text = ReplacedAll(turn.text, ":ANN:", ":CID:");
       turn.next = "CID";
       return FormatTurnMessage(turn);
     },
     [](const TurnMessage&) {
       return std::string("a game nobody here plays (ANN is not one of its players)");
     }},
    {"a move for another player",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.next = "BOB";
       return FormatTurnMessage(turn);
     },
     [](const TurnMessage&) { return std::string("the move is BOB's, not ANN's"); }},
    {"headers naming another game than the text",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.gameIdent = "9.9.9.9";
       return FormatTurnMessage(turn);
     },
     [](const TurnMessage& good) {
       return "the text is of the game \"" + good.gameIdent + "\", the headers name 9.9.9.9";
     }},
    {"headers naming another move than the text",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.move = 2;
       return FormatTurnMessage(turn);
     },
     [](const TurnMessage&) { return std::string("the text carries move 1, the headers move 2"); }},
    {"a copy cut short in its body",
     [](const TurnMessage&, const std::string& good_bytes) {
       // The body's first 30 bytes are plain text: "Dropline by mail:BOB:21-12-26:".
       return good_bytes.substr(0, good_bytes.find("\r\n\r\n") + 4 + 30);
     },
     [](const TurnMessage& good) {
       return "message cut short: the text has 30 of " + std::to_string(good.text.size()) +
              " bytes";
     }},
    {"a copy cut short in its headers",
     [](const TurnMessage&, const std::string& good_bytes) {
       return good_bytes.substr(0, good_bytes.find("X-Dropline-Kind:"));
     },
     [](const TurnMessage&) {
       return std::string(
           "no blank line after the headers (the message is cut short or has no body)");
     }},
    {"a roster with an address that is none",
     [](const TurnMessage&, const std::string& good_bytes) {
       return ReplacedAll(good_bytes, "X-Dropline-Roster: ann@localhost ANN",
                          "X-Dropline-Roster: ann@localhost;rm ANN");
     },
     [](const TurnMessage&) {
       return std::string("not an address and a name in X-Dropline-Roster: ann@localhost;rm ANN");
     }},
    {"a roster naming a player of another game",
     [](const TurnMessage& good, const std::string&) {
       TurnMessage turn = good;
       turn.roster.push_back({"EVE", "eve@example.org"});
       return FormatTurnMessage(turn);
     },
     [](const TurnMessage& good) {
       return "the roster names EVE, who does not play the game " + good.gameIdent;
     }},
    {"a turn grown past 64 KiB",
     [](const TurnMessage&, const std::string& good_bytes) {
       return good_bytes + std::string(65536, 'p') + "\r\n";
     },
     [](const TurnMessage&) {
       return std::string("larger than a turn can be (over 65536 bytes)");
     }},
};

class BadMessageTest : public InboxFaultsTest, public testing::WithParamInterface<BadMessage> {
 protected:
  std::string Why(const fs::path& file) const {
    return ReplacedAll(GetParam().why(turn_), "<path>", file.string());
  }
};

TEST_P(BadMessageTest, IsNamedOnceAndLeftAsItIs) {
  const std::string bad = GetParam().bytes(turn_, good_);

  // Alone in the inbox: no turn waits, and nothing is learned from it.
  const std::string settings = ReadWholeFile(world_.Dir("ANN") / "drex-host.conf");
  const fs::path alone = Drop("new", "1.bad", bad);
  const auto first = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(first.status, 4);
  EXPECT_EQ(first.stdout_text, "");
  EXPECT_EQ(Escaped(first.stderr_text), Escaped("drex-host: " + alone.string() + ": " + Why(alone) +
                                                "; left in the inbox\n" + NoTurnLine()));
  EXPECT_EQ(ReadWholeFile(alone), bad);
  EXPECT_EQ(ReadWholeFile(world_.Dir("ANN") / "drex-host.conf"), settings);
  const auto status = world_.Host({"status", world_.Dir("ANN").string()});
  EXPECT_NE(status.stdout_text.find("refused: 1.bad: " + Why(alone) + "\n"), std::string::npos)
      << status.stdout_text;

  // In front of a good turn: the good turn is played, and the refusal is not told again.
  const fs::path in_front = Drop("new", "2.bad", bad, 60);
  Drop("new", "3.good", good_);
  const auto second = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(second.status, 0) << second.stderr_text;
  EXPECT_EQ(second.stdout_text, "game " + turn_.gameIdent + " move 2: P to BOB\n");
  EXPECT_EQ(Escaped(second.stderr_text), "");
  EXPECT_EQ(ReadWholeFile(in_front), bad);
  EXPECT_EQ(ReadWholeFile(alone), bad);
  EXPECT_EQ(HostWorld::MessagesIn(inbox_, "cur"),
            std::vector<fs::path>{inbox_ / "cur" / "3.good:2,S"});
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "3.good:2,S"), good_);
  EXPECT_EQ(BobHolds(), "2 P\n");
}

INSTANTIATE_TEST_SUITE_P(Inbox, BadMessageTest, testing::ValuesIn(kBadMessages),
                         test_support::NameFromWhat());

// The size limit is the file's, not a guess: a turn of exactly 64 KiB is a turn.
TEST_F(InboxFaultsTest, TurnOfExactly64KiBIsPlayed) {
  const std::size_t framing = std::string("X-Padding: \r\n").size();
  const std::string padded =
      "X-Padding: " + std::string(65536 - good_.size() - framing, 'p') + "\r\n" + good_;
  ASSERT_EQ(padded.size(), 65536u);
  Drop("new", "1.big", padded);
  const auto run = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "1.big:2,S"), padded);
  EXPECT_EQ(BobHolds(), "2 P\n");
}

// Mail that is no turn at all is the player's, not the host's: after runs and a status, every
// letter, list message, report and odd file lies where it lay, under its name and flags, byte
// for byte, and the good turn among them is played.
TEST_F(InboxFaultsTest, ForeignMailIsLeftExactlyAsItIs) {
  struct Foreign {
    const char* place;
    std::string bytes;
  };
  const Foreign foreign[] = {
      {"new/1.letter",
       "From: cid@example.org\r\nTo: ann@localhost\r\nSubject: lunch?\r\n\r\nNoon?\r\n"},
      {"cur/2.list:2,RS",
       "From: list@lists.example.org\r\nList-Id: <games.lists.example.org>\r\nSubject: "
       "[games] Dropline 14.03.07.88412 move 1\r\n\r\nWho plays?\r\n"},
      {"cur/3.flagged:2,FS", "From: eve@example.org\nSubject: no line ends of CRLF\n\nHi\n"},
      {"cur/4.bare", "From: eve@example.org\r\n\r\nA name without flags.\r\n"},
      {"new/5.empty", ""},
      {"new/6.large",
       "From: eve@example.org\r\nSubject: photos\r\n\r\n" + std::string(200 * 1024, 'p') + "\r\n"},
      {"new/7.report",
       "From: Mail Delivery System <Mailer-Daemon@example.org>\r\nSubject: Mail delivery "
       "failed\r\nContent-Type: text/plain\r\n\r\nMessage-ID: <not-ours@example.org>\r\n"},
  };
  for (const Foreign& f : foreign) Drop("", f.place, f.bytes, 120);
  Drop("new", "9.good", good_);
  const std::string settings = ReadWholeFile(world_.Dir("ANN") / "drex-host.conf");

  const auto status = world_.Host({"status", world_.Dir("ANN").string()});
  EXPECT_NE(status.stdout_text.find("7 other messages are no turn"), std::string::npos)
      << status.stdout_text;
  const auto run = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_EQ(world_.Run("ANN", kMoveKeys).status, 4);

  std::vector<fs::path> expected = {inbox_ / "cur" / "9.good:2,S"};
  for (const Foreign& f : foreign) {
    SCOPED_TRACE(f.place);
    EXPECT_EQ(ReadWholeFile(inbox_ / f.place), f.bytes);
    expected.push_back(inbox_ / f.place);
  }
  std::vector<fs::path> found = HostWorld::MessagesIn(inbox_, "new");
  for (const fs::path& file : HostWorld::MessagesIn(inbox_, "cur")) found.push_back(file);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(ReadWholeFile(world_.Dir("ANN") / "drex-host.conf"), settings);
  EXPECT_EQ(BobHolds(), "2 P\n");
}

// The mailbox's flags and places are the mail client's: a turn read (S), flagged (F), trashed
// (T), answered (R), moved back to new/ or renamed without flags still waits, until the host has
// played it; then no copy of it waits, wherever it lies.
TEST_F(InboxFaultsTest, FlagsOfAMailClientSayNothingToTheHost) {
  struct Case {
    const char* folder;
    const char* name;
  };
  const Case cases[] = {{"cur", "a:2,S"},  {"cur", "b:2,F"}, {"cur", "c:2,T"},
                        {"cur", "d:2,RS"}, {"cur", "e:2,"},  {"cur", "f:2,R"},
                        {"cur", "g"},      {"new", "h"},     {"new", "i:2,S"}};
  const auto waits_at = [&](const Case& c) {
    const fs::path file = Drop(c.folder, c.name, good_);
    const auto status = world_.Host({"status", world_.Dir("ANN").string()});
    EXPECT_EQ(status.status, 0);
    fs::remove(file);
    return status.stdout_text.find("waiting: " + std::string(c.name) + ": game " + turn_.gameIdent +
                                   " move 1 from BOB (your move)\n") != std::string::npos;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
    EXPECT_TRUE(waits_at(c));
  }

  // Read and flagged in a mail client, then played: the flags it had stay, S is added.
  Drop("cur", "r:2,F", good_);
  const auto run = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "r:2,FS"), good_);
  EXPECT_EQ(BobHolds(), "2 P\n");

  // Played: no copy waits, wherever a client puts it.
  fs::rename(inbox_ / "cur" / "r:2,FS", inbox_ / "new" / "r");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("after: ") + c.folder + "/" + c.name);
    EXPECT_FALSE(waits_at(c));
  }
  EXPECT_EQ(world_.Run("ANN", kMoveKeys).status, 4);
  EXPECT_EQ(ReadWholeFile(inbox_ / "new" / "r"), good_);
  EXPECT_EQ(BobHolds(), "2 P\n");
}

// The same turn delivered twice under two names (a sender's repeated delivery) is played once;
// the other copy stays as it came.
TEST_F(InboxFaultsTest, DuplicateIsNotPlayedAgain) {
  Drop("new", "1.first", good_, 60);
  const fs::path second = Drop("new", "2.again", good_);
  const auto played = world_.Run("ANN", kMoveKeys);
  ASSERT_EQ(played.status, 0) << played.stderr_text;
  EXPECT_EQ(BobHolds(), "2 P\n");

  const auto again = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(again.status, 4);
  EXPECT_EQ(again.stderr_text, NoTurnLine());
  EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "1.first:2,S"), good_);
  EXPECT_EQ(ReadWholeFile(second), good_);

  // Delivered once more after that: still once.
  const fs::path late = Drop("new", "3.late", good_);
  EXPECT_EQ(world_.Run("ANN", kMoveKeys).status, 4);
  EXPECT_EQ(ReadWholeFile(late), good_);
  EXPECT_EQ(BobHolds(), "2 P\n");
}

// Texts of ':' and high bytes in a well-formed message: the host says why it will not take
// one, with every byte outside printable ASCII escaped, and a text that passes the host's
// reading reaches the game, which neither crashes nor loses the turn.
TEST_F(InboxFaultsTest, TextOfColonsAndHighBytesBreaksNothing) {
  TurnMessage turn = turn_;
  turn.text = std::string(":\xff:\xfe\x80:\x1b[2J\xb0:") + std::string(200, ':') + "\xdb\xdb";
  const std::string garbage = FormatTurnMessage(turn);
  const fs::path file = Drop("new", "1.garbage", garbage);
  const auto refused = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(
      Escaped(refused.stderr_text),
      Escaped("drex-host: " + file.string() + ": the text is of the game \"\\x1B[2J\\xB0\", " +
              "the headers name " + turn_.gameIdent + "; left in the inbox\n" + NoTurnLine()));
  EXPECT_EQ(ReadWholeFile(file), garbage);

  // The head the host reads is right; everything after it is ':' and high bytes.
  const std::string head = turn_.text.substr(0, turn_.text.find(":MESS="));
  turn.text = head + ":MESS=\xff:\x80:\xfe::PLAY=2:BOB:Y:ANN:Y:GAME=" + std::string(100, ':') +
              "\xb1\xb2\xdb:LASTMOVE=\xff:STOP";
  const std::string odd = FormatTurnMessage(turn);
  Drop("new", "2.odd", odd);
  const auto run = world_.Run("ANN", kMoveKeys);
  EXPECT_EQ(run.stderr_text.find("Sanitizer"), std::string::npos) << run.stderr_text;
  EXPECT_EQ(run.stderr_text.find("runtime error"), std::string::npos) << run.stderr_text;
  // Played, left waiting, or refused (its board is none the game left); either way the message
  // stays, once, and nothing half-done is left.
  ASSERT_TRUE(run.status == 0 || run.status == 3 || run.status == 4) << run.status << "\n"
                                                                     << run.stderr_text;
  if (run.status == 0) {
    EXPECT_EQ(ReadWholeFile(inbox_ / "cur" / "2.odd:2,S"), odd);
    EXPECT_EQ(BobHolds(), "2 P\n");
  } else {
    EXPECT_EQ(ReadWholeFile(inbox_ / "new" / "2.odd"), odd);
    EXPECT_EQ(BobHolds(), "");
  }
  EXPECT_TRUE(fs::is_empty(world_.Dir("ANN") / "outbox"));
}

// A game that dies while it shows a move or the result has shown nothing: the turn still waits,
// and the next run shows it.
TEST_F(InboxFaultsTest, ATurnShownByAGameThatDiedStillWaits) {
  TurnMessage copy = turn_;
  copy.kind = TurnKind::kMove;
  copy.messageId = "copy." + turn_.messageId;
  copy.text = turn_.text;
  const std::size_t mode = copy.text.find(":P:MESS=");
  ASSERT_NE(mode, std::string::npos);
  copy.text.replace(mode, 3, ":M:");
  // A move is shown to the players who do not move next: ANN is third in this game, after CID.
  copy.text = ReplacedAll(copy.text, ":PLAY=2:BOB:Y:ANN:Y:", ":PLAY=3:BOB:Y:CID:Y:ANN:Y:");
  copy.next = "CID";
  copy.roster.clear();
  const fs::path file = Drop("new", "1.copy", FormatTurnMessage(copy));
  // Stand-ins that write nothing and fail, or are killed.
  const std::pair<const char*, const char*> deaths[] = {{"exit 1", "status 1"},
                                                        {"kill -9 $$", "signal 9"}};
  for (const auto& [death, described] : deaths) {
    SCOPED_TRACE(death);
    const fs::path game = world_.root() / "dying-game";
    WriteWholeFile(game, std::string("#!/bin/sh\n") + death + "\n");
    fs::permissions(game, fs::perms::owner_all);
    const auto run = world_.Host({"run", world_.Dir("ANN").string(), "--game", game.string(),
                                  "--keys", world_.KeyFile("").string()});
    EXPECT_EQ(run.status, 3) << run.stderr_text;
    EXPECT_TRUE(fs::exists(file));
    const auto status = world_.Host({"status", world_.Dir("ANN").string()});
    EXPECT_NE(status.stdout_text.find("waiting: 1.copy: game " + turn_.gameIdent +
                                      " move 1 from BOB (a move to see; left waiting: the game "
                                      "wrote nothing (" +
                                      described + "))\n"),
              std::string::npos)
        << status.stdout_text;
  }
  const auto shown = world_.Run("ANN", "key Enter\nkey Enter\n");
  EXPECT_EQ(shown.status, 0) << shown.stderr_text;
  EXPECT_EQ(shown.stdout_text,
            "game " + turn_.gameIdent + " move 1 from BOB: the move was shown\n");
  EXPECT_EQ(world_.Run("ANN", kMoveKeys).status, 4);
}

// A sender's name comes from the message too: a summary naming it escapes its bytes.
TEST_F(InboxFaultsTest, SendersNameIsShownEscaped) {
  TurnMessage turn = turn_;
  turn.player = "\x1b[31mBOB";
  turn.text = ReplacedAll(turn.text, ":BOB:", ":\x1b[31mBOB:");
  turn.roster.clear();
  const fs::path file = Drop("new", "1.odd-name", FormatTurnMessage(turn));
  // A player of that name has no address here: the turn waits, and the message names him.
  const auto run = world_.Run("ANN", "key Esc\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      Escaped(run.stderr_text),
      Escaped("drex-host: No address for the player \"\\x1B[31mBOB\" of game " + turn_.gameIdent +
              " move 1 from \\x1B[31mBOB (the turn waits in the " +
              "inbox): give it with the option --address NAME=ADDRESS of drex-host config\n"));
  EXPECT_TRUE(fs::exists(file));
}

// `new` refuses a text the game would have to cut or split, before anything is written or run.
class NewGameTextTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(world_.Init("ANN").status, 0);
    ASSERT_EQ(world_.Init("BOB").status, 0);
    ASSERT_EQ(world_
                  .Host({"config", world_.Dir("ANN").string(), "--add-player", "BOB",
                         "--add-mail-system", "E,MYBBS,QWK,001"})
                  .status,
              0);
    // A stand-in for the game that only leaves a mark that it ran.
    WriteWholeFile(fake_game_, "#!/bin/sh\ntouch '" + ran_mark_.string() + "'\n");
    fs::permissions(fake_game_, fs::perms::owner_all);
  }

  test_support::CommandRun NewWithText(const std::string& text, const fs::path& game) {
    return world_.Host({"new", world_.Dir("ANN").string(), "--text", text, "--game", game.string(),
                        "--keys", world_.KeyFile(kNewGameKeys).string(), "--clock",
                        test_support::kHostClock});
  }

  HostWorld world_;
  const fs::path incoming_ = world_.Dir("ANN") / "drive" / "DREX" / "DREX-IN.DAT";
  const fs::path fake_game_ = world_.root() / "fake-game";
  const fs::path ran_mark_ = world_.root() / "game-ran";
};

TEST_F(NewGameTextTest, RefusesTextsTheGameCannotCarry) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"one character too many with the sender ANN", std::string(489, 't'),
       "drex-host: The text and the sender of a new game have 492 characters together; at most "
       "491 fit, or the end of the game's text is cut\n"},
      {"a colon", "Ann: the rematch",
       "drex-host: The text of a new game cannot hold \":\", which would split the game's "
       "fields\n"},
      {"a control character", "tab\there",
       "drex-host: The text of a new game cannot hold a control character\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = NewWithText(c.text, fake_game_);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, c.error);
    EXPECT_FALSE(fs::exists(incoming_));
    EXPECT_FALSE(fs::exists(ran_mark_));
  }
  EXPECT_EQ(HostWorld::MessagesIn(world_.Inbox("BOB"), "new"), std::vector<fs::path>{});
}

// 491 characters together are carried whole into the game's text.
TEST_F(NewGameTextTest, TakesTheLongestTextWhole) {
  const std::string text = std::string(484, 't') + " end";  // 491 with "ANN"
  const auto run = NewWithText(text, test_support::GameBinary());
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const std::vector<fs::path> arrived = HostWorld::MessagesIn(world_.Inbox("BOB"), "new");
  ASSERT_EQ(arrived.size(), 1u);
  const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(arrived[0]));
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(parsed.turn->text.substr(0, text.size() + 5), text + ":ANN:");
}

}  // namespace
}  // namespace drex_host
