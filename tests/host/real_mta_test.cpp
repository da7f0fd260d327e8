// Turns through a real mail system: Debian's exim4, started by each test with a configuration
// of its own (support/exim_mta.h says where it keeps its files and how it runs as root and as
// an ordinary user), delivering into a Maildir for each of ann, bob and carl at dropline.test
// and bouncing every other address. drex-host finds that exim as the `sendmail` first on its
// PATH. exim delivers in the background, so a turn arrives a moment after the command that
// sent it ended: the tests wait for each, kArrivalSeconds at most.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "game_model.h"
#include "game_of_three.h"
#include "host_test_support.h"
#include "mail_tools.h"
#include "support/exim_mta.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using game_model::Note;
using host_test::Expected;
using host_test::GameOfThree;
using host_test::HeaderOf;
using host_test::IsTurn;
using host_test::Lower;
using host_test::PrivateLines;
using host_test::ResultSentence;
using host_test::TurnsOfLastMove;
using host_test::Unfolded;
using test_support::CommandRun;
using test_support::EximMta;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

constexpr const char* kDomain = "dropline.test";
constexpr int kArrivalSeconds = 30;

std::string Address(const std::string& name) {
  return Lower(name) + "@" + kDomain;
}

// A message file of a Maildir: where it lies ("new/NAME", "cur/NAME:2,FLAGS") and its bytes.
struct MailFile {
  std::string place;
  std::string bytes;
  bool operator==(const MailFile&) const = default;
};

void PrintTo(const MailFile& file, std::ostream* out) {
  *out << file.place << " (" << file.bytes.size() << " bytes)";
}

// Every message of new/ and cur/, by place.
std::vector<MailFile> MailIn(const fs::path& maildir) {
  std::vector<MailFile> files;
  for (const char* folder : {"new", "cur"}) {
    for (const fs::path& file : HostWorld::MessagesIn(maildir, folder)) {
      files.push_back({std::string(folder) + "/" + file.filename().string(), ReadWholeFile(file)});
    }
  }
  return files;
}

std::vector<MailFile> TurnsIn(const fs::path& maildir) {
  std::vector<MailFile> turns;
  for (MailFile& file : MailIn(maildir)) {
    if (IsTurn(file.bytes)) turns.push_back(std::move(file));
  }
  return turns;
}

// Waits until the Maildir holds `count` messages (turns only, when asked), in new/ and cur/
// together.
testing::AssertionResult WaitForMail(const fs::path& maildir, std::size_t count,
                                     bool turns_only = true) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kArrivalSeconds);
  for (;;) {
    const std::size_t found = (turns_only ? TurnsIn(maildir) : MailIn(maildir)).size();
    if (found == count) return testing::AssertionSuccess();
    if (found > count) {
      return testing::AssertionFailure()
             << maildir << " holds " << found << " messages, not " << count;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return testing::AssertionFailure() << maildir << " holds " << found << " messages after "
                                         << kArrivalSeconds << " s, not " << count;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The decoded body of the message file, as Python's mail modules read it.
std::string DecodedBody(const fs::path& file) {
  const CommandRun run = test_support::RunCommand(
      {"/usr/bin/python3",
       (fs::path(DROPLINE_SOURCE_DIR) / "tests" / "host" / "decoded-body.py").string(),
       file.string()},
      {{"PATH", "/usr/bin:/bin"}}, fs::temp_directory_path());
  EXPECT_EQ(run.status, 0) << file << ": " << run.stderr_text;
  return run.stdout_text;
}

// Paths under the installation whose mode is not 0700 (directories) or 0600 (files).
std::vector<std::string> LooseModes(const fs::path& dir) {
  std::vector<std::string> loose;
  const auto check = [&](const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    const unsigned mode = st.st_mode & 07777;
    const unsigned wanted = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if (mode != wanted) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "%04o", mode);
      loose.push_back(path.string() + " " + octal);
    }
  };
  check(dir);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) check(entry.path());
  return loose;
}

class RealMta : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_INSTALLED(EximMta::Binary().string(), "exim4-daemon-light");
    const std::string started = mta_.Start();
    ASSERT_EQ(started, "") << mta_.Log();
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "exim's log:\n" << mta_.Log();
  }

  fs::path Dir(const std::string& name) const { return world_.Dir(name); }
  fs::path Inbox(const std::string& name) const { return mta_.Maildir(Lower(name)); }

  CommandRun Host(const std::vector<std::string>& args) {
    return world_.Host(args, {}, mta_.bin().string());
  }
  CommandRun Play(const std::string& command, const std::string& name, const std::string& keys) {
    return Host({command, Dir(name).string(), "--keys", world_.KeyFile(keys).string(), "--clock",
                 test_support::kHostClock});
  }

  // The installation as a new user makes it, with one command.
  void InstallAsNewUser(const std::string& name) {
    const CommandRun run = Host({"init", Dir(name).string(), "--user", name, "--email",
                                 Address(name), "--sendmail", "--inbox", Inbox(name).string()});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }
  // The installation made for sendmail, then pointed at its Maildir.
  void InstallThenSetInbox(const std::string& name) {
    CommandRun run =
        Host({"init", Dir(name).string(), "--user", name, "--email", Address(name), "--sendmail"});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    run = Host({"config", Dir(name).string(), "--inbox", Inbox(name).string()});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }
  void Config(const std::string& name, std::vector<std::string> edits) {
    edits.insert(edits.begin(), {"config", Dir(name).string()});
    const CommandRun run = Host(edits);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }

  // Hands a message to exim as drex-host does, from ann.
  void SendAsAnn(const std::string& message) {
    const fs::path file = world_.root() / "message.eml";
    WriteWholeFile(file, message);
    const CommandRun run = test_support::RunCommand(
        {"/bin/sh", "-c", "sendmail -f ann@dropline.test -t -oi < '" + file.string() + "'"},
        {{"PATH", mta_.bin().string() + ":/usr/bin:/bin"}}, world_.root());
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }

  HostWorld world_;
  EximMta mta_{kDomain, {"ann", "bob", "carl"}};
};

// ---- The mail system itself ----

struct BouncedAddress {
  const char* what;
  const char* to;
};

TEST_F(RealMta, DeliversToEachPlayersMaildirAndBouncesEveryOtherAddress) {
  const std::string letter =
      "From: ann@dropline.test\nTo: bob@dropline.test\nSubject: Hello\n"
      "Date: Mon, 21 Dec 2026 14:03:07 +0000\nMessage-ID: <letter.1@dropline.test>\n\n"
      "A letter.\n";
  // BOB's Maildir refuses the first try; the daemon's queue run delivers it once it is back.
  const fs::path bob_new = Inbox("BOB") / "new";
  fs::permissions(bob_new, fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_NO_FATAL_FAILURE(SendAsAnn(letter));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kArrivalSeconds);
  while (mta_.Log().find(" == bob@dropline.test ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(MailIn(Inbox("BOB")).size(), 0u);
  fs::permissions(bob_new, fs::perms::owner_all);
  ASSERT_TRUE(WaitForMail(Inbox("BOB"), 1, false));
  const std::vector<MailFile> delivered = MailIn(Inbox("BOB"));
  // exim puts the envelope sender, the addressee and its own trace in front.
  EXPECT_TRUE(delivered[0].bytes.starts_with(
      "Return-path: <ann@dropline.test>\nEnvelope-to: bob@dropline.test\nDelivery-date: "))
      << delivered[0].bytes;
  EXPECT_TRUE(
      delivered[0].bytes.ends_with("\nSubject: Hello\nDate: Mon, 21 Dec 2026 14:03:07 +0000\n"
                                   "Message-ID: <letter.1@dropline.test>\n\nA letter.\n"))
      << delivered[0].bytes;
  struct stat st {};
  ASSERT_EQ(::stat((Inbox("BOB") / delivered[0].place).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, mta_.delivery_uid());

  const BouncedAddress kBounced[] = {
      {"a user the domain does not have", "karl@dropline.test"},
      {"another domain (nothing leaves the machine)", "karl@example.org"},
  };
  std::size_t in_ann = 0;
  for (const BouncedAddress& c : kBounced) {
    SCOPED_TRACE(c.what);
    const std::string id = "<letter." + std::to_string(++in_ann + 1) + "@dropline.test>";
    ASSERT_NO_FATAL_FAILURE(SendAsAnn("From: ann@dropline.test\nTo: " + std::string(c.to) +
                                      "\nSubject: Hello\nMessage-ID: " + id + "\n\nA letter.\n"));
    ASSERT_TRUE(WaitForMail(Inbox("ANN"), in_ann, false));
    // The bounce of this letter, whatever the order of the Maildir's names.
    std::string bounce;
    for (const MailFile& file : MailIn(Inbox("ANN"))) {
      if (HeaderOf(file.bytes, "References") == id) bounce = file.bytes;
    }
    ASSERT_FALSE(bounce.empty()) << "no bounce of " << id;
    EXPECT_EQ(HeaderOf(bounce, "Return-path"), "<>");
    EXPECT_EQ(HeaderOf(bounce, "X-Failed-Recipients"), c.to);
    EXPECT_EQ(HeaderOf(bounce, "References"), id);
    EXPECT_TRUE(HeaderOf(bounce, "Content-Type")
                    .starts_with("multipart/report; report-type=delivery-status; boundary="))
        << bounce;
    EXPECT_NE(bounce.find("\nFinal-Recipient: rfc822;" + std::string(c.to) + "\n"),
              std::string::npos)
        << bounce;
    EXPECT_NE(bounce.find("\nMessage-ID: " + id + "\n"), std::string::npos) << bounce;
  }
  EXPECT_EQ(MailIn(Inbox("BOB")).size(), 1u);
  EXPECT_EQ(MailIn(Inbox("CARL")).size(), 0u);
  EXPECT_TRUE(mta_.WaitUntilQueueIsEmpty(kArrivalSeconds));
}

// ---- Turns through it ----

// Two installations made for sendmail, each pointed at its Maildir, each told the other's
// address: a new game's turn goes through exim to BOB, whose run takes it and answers.
TEST_F(RealMta, TwoInstallationsTradeTurnsThroughIt) {
  ASSERT_NO_FATAL_FAILURE(InstallThenSetInbox("ANN"));
  ASSERT_NO_FATAL_FAILURE(InstallThenSetInbox("BOB"));
  ASSERT_NO_FATAL_FAILURE(Config(
      "ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-mail-system", "E,MYBBS,QWK,001"}));
  ASSERT_NO_FATAL_FAILURE(Config("BOB", {"--address", "ANN=" + Address("ANN")}));

  CommandRun run = Play("new", "ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  ASSERT_TRUE(WaitForMail(Inbox("BOB"), 1));
  const std::string turn = TurnsIn(Inbox("BOB")).front().bytes;
  EXPECT_EQ(HeaderOf(turn, "X-Dropline-Kind"), "P");
  EXPECT_EQ(HeaderOf(turn, "To"), Address("BOB"));
  EXPECT_NE(turn.find("\nReceived: from "), std::string::npos) << "not carried by exim";
  const std::string ident = HeaderOf(turn, "X-Dropline-Game");

  run = Play("run", "BOB", host_test::MoveInColumn(2));
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "game " + ident + " move 2: P to ANN\n");
  ASSERT_TRUE(WaitForMail(Inbox("ANN"), 1));
  const std::string answer = TurnsIn(Inbox("ANN")).front().bytes;
  EXPECT_EQ(HeaderOf(answer, "X-Dropline-Move"), "2");
  EXPECT_EQ(HeaderOf(answer, "X-Dropline-Player"), "BOB");
  const std::string waiting = TurnsIn(Inbox("ANN")).front().place;
  ASSERT_TRUE(waiting.starts_with("new/"));
  run = Host({"status", Dir("ANN").string()});
  EXPECT_NE(run.stdout_text.find("\nwaiting: " + waiting.substr(4) + ": game " + ident +
                                 " move 2 from BOB (your move)\n"),
            std::string::npos)
      << run.stdout_text;
}

// Foreign mail a player's Maildir held before the game: a letter, a list message the mail
// client has shown, a bounce of a letter.
std::vector<MailFile> ForeignMail(const std::string& name) {
  const std::string to = Address(name);
  return {
      {"new/1797863000.M100001P4242.mail.example.org",
       "Return-path: <friend@example.org>\nFrom: A friend <friend@example.org>\nTo: " + to +
           "\nSubject: Dropline tonight?\nDate: Mon, 21 Dec 2026 09:00:00 +0000\n"
           "Message-ID: <letter.77@example.org>\n\nShall we play?\nX-Dropline-Game: (not a "
           "header in a body)\n"},
      {"cur/1797863001.M100002P4242.lists.example.org:2,S",
       "Return-path: <list-bounces@lists.example.org>\nFrom: News <news@lists.example.org>\nTo: "
       "players@lists.example.org\nList-Id: <players.lists.example.org>\nSubject: [players] "
       "This week\nMessage-ID: <list.1@lists.example.org>\n\nNews of the week.\n"},
      {"new/1797863002.M100003P4242.dropline.test",
       "Return-path: <>\nFrom: Mail Delivery System <Mailer-Daemon@dropline.test>\nTo: " + to +
           "\nSubject: Mail delivery failed: returning message to sender\n"
           "X-Failed-Recipients: nobody@example.org\nReferences: <letter.9@dropline.test>\n\n"
           "A message that you sent could not be delivered.\n"},
  };
}

// ---- A whole game as new users play it ----

// Three installations made with one command each; only ANN types the others' addresses (BOB
// and CARL learn them from the turns). Each Maildir holds foreign mail, which stays as it
// was; one turn is read in a mail client before its run. At the end the game is over at
// every player, each turn holds only its addressee's notes, came from its sender's address,
// and the installations are private to their owner.
TEST_F(RealMta, ThreePlayersPlayAWholeGameThroughIt) {
  const std::vector<std::string> players = {"ANN", "BOB", "CARL"};
  for (const std::string& name : players) ASSERT_NO_FATAL_FAILURE(InstallAsNewUser(name));
  ASSERT_NO_FATAL_FAILURE(
      Config("ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-player",
                     "CARL=" + Address("CARL"), "--add-mail-system", "E,MYBBS,QWK,001"}));
  for (const std::string& name : players) {
    for (const MailFile& file : ForeignMail(name)) {
      WriteWholeFile(Inbox(name) / file.place, file.bytes);
      fs::permissions(Inbox(name) / file.place, fs::perms::owner_read | fs::perms::owner_write);
    }
  }

  const std::vector<Move> moves = GameOfThree();
  MailGame game(players);
  std::vector<Expected> sent;
  std::map<std::string, std::size_t> turns;  // by addressee, the turns that arrived
  host_test::GameOfThreeTransport mta;
  mta.play = [&](const std::string& command, const std::string& name, const std::string& keys) {
    return Play(command, name, keys);
  };
  // The mail client shows the P turn and marks it seen: new/NAME becomes cur/NAME:2,S.
  mta.read_in_client = [&](const std::string& mover) {
    const std::vector<MailFile> waiting = TurnsIn(Inbox(mover));
    const auto p = std::find_if(waiting.begin(), waiting.end(), [](const MailFile& f) {
      return f.place.starts_with("new/") && HeaderOf(f.bytes, "X-Dropline-Kind") == "P";
    });
    ASSERT_NE(p, waiting.end());
    fs::rename(Inbox(mover) / p->place, Inbox(mover) / ("cur/" + p->place.substr(4) + ":2,S"));
  };
  // exim delivers from its queue: each other player's Maildir holds one turn more.
  mta.delivered = [&](const std::string& mover) {
    for (const std::string& name : players) {
      if (name == mover) continue;
      ++turns[name];
      ASSERT_TRUE(WaitForMail(Inbox(name), turns[name])) << name;
    }
  };
  mta.first_game = [&](const std::string& name) {
    return HeaderOf(TurnsIn(Inbox(name)).front().bytes, "X-Dropline-Game");
  };
  ASSERT_NO_FATAL_FAILURE(host_test::PlayGameOfThree(mta, moves, game, sent));
  ASSERT_TRUE(game.won());

  for (const std::string& name : players) {
    SCOPED_TRACE(name);
    CommandRun run = Host({"status", Dir(name).string()});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_NE(run.stdout_text.find(ResultSentence(game)), std::string::npos) << run.stdout_text;
    run = Play("run", name, MailGame::ShowKeys());
    EXPECT_EQ(run.status, 4) << "a turn left to take: " << run.stdout_text << run.stderr_text;
    EXPECT_EQ(LooseModes(Dir(name)), std::vector<std::string>{});
  }

  // Each turn where it must be, from its sender's address, with only its addressee's notes.
  const auto private_lines = PrivateLines(moves);
  for (const std::string& name : players) {
    SCOPED_TRACE("the Maildir of " + name);
    std::vector<MailFile> foreign;
    for (const MailFile& file : MailIn(Inbox(name))) {
      if (!IsTurn(file.bytes)) {
        foreign.push_back(file);
        continue;
      }
      SCOPED_TRACE(file.place);
      const int move = std::stoi(HeaderOf(file.bytes, "X-Dropline-Move"));
      const std::string kind = HeaderOf(file.bytes, "X-Dropline-Kind");
      const auto it = std::find_if(sent.begin(), sent.end(), [&](const Expected& e) {
        return e.to == name && e.move == move && e.kind == kind;
      });
      ASSERT_NE(it, sent.end()) << "a turn nobody sent, or one that came twice";
      const Expected turn = *it;
      sent.erase(it);
      EXPECT_EQ(HeaderOf(file.bytes, "Return-path"), "<" + Address(turn.from) + ">");
      const std::string unfolded = Unfolded(file.bytes);
      const std::string body = DecodedBody(Inbox(name) / file.place);
      std::vector<std::string> shown = turn.note.to_all;
      for (const std::string& line : turn.note.to.at(name)) shown.push_back(line);
      for (const std::string& line : shown) {
        EXPECT_NE(unfolded.find(line), std::string::npos) << "missing: " << line;
        EXPECT_NE(body.find(line), std::string::npos) << "missing from the body: " << line;
      }
      for (const auto& [to, line] : private_lines) {
        if (to == name) continue;
        EXPECT_EQ(unfolded.find(line), std::string::npos) << "someone else's: " << line;
        EXPECT_EQ(body.find(line), std::string::npos) << "someone else's, in the body: " << line;
      }
    }
    std::vector<MailFile> placed = ForeignMail(name);
    const auto by_place = [](const MailFile& a, const MailFile& b) { return a.place < b.place; };
    std::sort(foreign.begin(), foreign.end(), by_place);
    std::sort(placed.begin(), placed.end(), by_place);
    EXPECT_EQ(foreign, placed);
  }
  for (const Expected& turn : sent) {
    ADD_FAILURE() << "never arrived: move " << turn.move << " " << turn.kind << " to " << turn.to;
  }
}

// ---- A bounce and the turn sent again ----

// ANN's address for CARL is mistyped: exim's bounce of the first turn comes back to ANN, whose
// status names it; with the address mended, resend sends the same turn, and CARL plays it.
TEST_F(RealMta, ABouncedTurnComesBackAndIsSentAgain) {
  ASSERT_NO_FATAL_FAILURE(InstallThenSetInbox("ANN"));
  ASSERT_NO_FATAL_FAILURE(InstallThenSetInbox("CARL"));
  ASSERT_NO_FATAL_FAILURE(Config(
      "ANN", {"--add-player", "CARL=karl@dropline.test", "--add-mail-system", "E,MYBBS,QWK,001"}));
  ASSERT_NO_FATAL_FAILURE(Config("CARL", {"--address", "ANN=" + Address("ANN")}));

  CommandRun run = Play("new", "ANN", host_test::kNewGameOfTwo);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  ASSERT_TRUE(WaitForMail(Inbox("ANN"), 1, false));
  const MailFile bounce = MailIn(Inbox("ANN")).front();
  EXPECT_EQ(HeaderOf(bounce.bytes, "X-Failed-Recipients"), "karl@dropline.test");
  EXPECT_TRUE(HeaderOf(bounce.bytes, "Content-Type").starts_with("multipart/report;"));
  const std::size_t returned = bounce.bytes.find("\nX-Dropline-Game: ");
  ASSERT_NE(returned, std::string::npos) << "the bounce does not return the turn";
  const std::string ident =
      bounce.bytes.substr(returned + 18, bounce.bytes.find('\n', returned + 1) - returned - 18);
  EXPECT_EQ(MailIn(Inbox("CARL")).size(), 0u);
  ASSERT_TRUE(mta_.WaitUntilQueueIsEmpty(kArrivalSeconds));

  run = Host({"status", Dir("ANN").string()});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_TRUE(std::regex_search(run.stdout_text, std::regex("(^|\n)turn 1 to CARL bounced: \\S")))
      << run.stdout_text;

  ASSERT_NO_FATAL_FAILURE(Config("ANN", {"--address", "CARL=" + Address("CARL")}));
  run = Host({"resend", Dir("ANN").string(), ident});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  ASSERT_TRUE(WaitForMail(Inbox("CARL"), 1));
  const std::string turn = TurnsIn(Inbox("CARL")).front().bytes;
  EXPECT_EQ(HeaderOf(turn, "X-Dropline-Game"), ident);
  EXPECT_EQ(HeaderOf(turn, "X-Dropline-Move"), "1");
  // The same text: the body exim returned is the body CARL got.
  const std::size_t body = turn.find("\n\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(bounce.bytes.find(turn.substr(body)), std::string::npos);

  run = Play("run", "CARL", host_test::MoveInColumn(2));
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  ASSERT_TRUE(WaitForMail(Inbox("ANN"), 1));
  EXPECT_EQ(HeaderOf(TurnsIn(Inbox("ANN")).front().bytes, "X-Dropline-Player"), "CARL");
}

// ---- drex-host play through it ----

// play waits for each turn exim delivers a moment after it was sent.
TEST_F(RealMta, PlayWaitsForEachTurnToArrive) {
  const std::vector<std::string> players = {"ANN", "BOB", "CARL"};
  for (const std::string& name : players) {
    ASSERT_NO_FATAL_FAILURE(InstallThenSetInbox(name));
    std::vector<std::string> edits;
    for (const std::string& other : players) {
      if (other == name) continue;
      edits.insert(edits.end(),
                   {name == "ANN" ? "--add-player" : "--address", other + "=" + Address(other)});
    }
    if (name == "ANN") edits.insert(edits.end(), {"--add-mail-system", "E,MYBBS,QWK,001"});
    ASSERT_NO_FATAL_FAILURE(Config(name, edits));
  }
  // Each installation's runs in the order its turns arrive.
  const std::vector<Move> moves = GameOfThree();
  std::map<std::string, std::string> keys;
  const auto add_run = [&](const std::string& name, const std::string& run_keys) {
    keys[name] += (keys[name].empty() ? "" : "next-run\n") + run_keys;
  };
  MailGame game(players);
  for (std::size_t m = 0; m < moves.size(); ++m) {
    add_run(game.Mover(), m == 0 ? game.FirstMoveKeys(moves[m]) : game.MoveKeys(moves[m]));
    game.Play(moves[m]);
    for (const Expected& turn : TurnsOfLastMove(game, moves[m].note)) {
      if (turn.kind != "P") add_run(turn.to, MailGame::ShowKeys());
    }
  }
  ASSERT_TRUE(game.won());

  std::vector<std::string> args = {"play"};
  for (const std::string& name : players) args.push_back(Dir(name).string());
  for (const std::string& name : players) {
    args.insert(args.end(), {"--keys", world_.KeyFile(keys[name]).string()});
  }
  args.insert(args.end(), {"--wait", "30", "--clock", test_support::kHostClock});
  const CommandRun run = Host(args);
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  const std::vector<MailFile> first = TurnsIn(Inbox("BOB"));
  ASSERT_FALSE(first.empty());
  const std::string ident = HeaderOf(first.front().bytes, "X-Dropline-Game");
  EXPECT_TRUE(
      run.stdout_text.ends_with("The result of the game " + ident + " was shown to every player\n"))
      << run.stdout_text;
  for (const std::string& name : players) {
    const CommandRun status = Host({"status", Dir(name).string()});
    EXPECT_NE(status.stdout_text.find(ResultSentence(game)), std::string::npos)
        << name << ": " << status.stdout_text;
  }
}

}  // namespace
