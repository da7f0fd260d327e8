// Turns through the mail accounts of a provider: Dovecot and an SMTP submission server on
// 127.0.0.1 (support/mail_servers.h), each player an installation whose imap and smtp settings
// are his account there, with TLS verified against the servers' test CA and the password
// printed by a command. A second client (imap-look.py, Python's imaplib) reads the folders'
// flags and marks messages seen as a phone's mail app would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game_model.h"
#include "game_of_three.h"
#include "host_test_support.h"
#include "mail_tools.h"
#include "support/host_world.h"
#include "support/loopback.h"
#include "support/mail_servers.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using game_model::MailGame;
using game_model::Move;
using host_test::Expected;
using host_test::HeaderOf;
using host_test::IsTurn;
using host_test::Lower;
using test_support::CommandRun;
using test_support::ExecStrings;
using test_support::FreeLoopbackPort;
using test_support::HostWorld;
using test_support::MailServers;
using test_support::PortAnswers;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

constexpr const char* kKeyword = "$DroplineDone";
constexpr const char* kForger = "mallory@example.org";

// Every file under the directory with its bytes, by path: what a command must leave as it was.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string place = entry.path().lexically_relative(dir).string();
    files[place] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "(directory)";
  }
  return files;
}

// The turns kept in an installation's history of a game.
std::size_t HistoryFiles(const fs::path& installation, const std::string& ident) {
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it(installation / "history" / ident, error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

// A relay to a server's port (tcp-relay.py), which a test kills to take the server away.
class Relay {
 public:
  Relay(int listen_port, int server_port) : listen_(listen_port), server_(server_port) {}
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  ~Relay() { Stop(); }

  std::string Start() {
    const std::string script = std::string(DROPLINE_SOURCE_DIR) + "/tests/host/tcp-relay.py";
    std::vector<std::string> args = {MailServers::kPython, script, std::to_string(listen_),
                                     std::to_string(server_)};
    ExecStrings argv(std::move(args));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
      char path[] = "PATH=/usr/bin:/bin";
      char* envp[] = {path, nullptr};
      ::execve(argv.data()[0], argv.data(), envp);
      ::_exit(127);
    }
    for (int tries = 0; tries < 200; ++tries) {
      if (PortAnswers(listen_)) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "the relay did not listen on " + std::to_string(listen_);
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  int listen_;
  int server_;
  pid_t pid_ = -1;
};

class MailAccounts : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MailServers::Missing(); !missing.empty()) {
      if (host_test::InCi()) FAIL() << missing;
      GTEST_SKIP() << missing << " (Debian's dovecot-imapd, python3-aiosmtpd; make test installs "
                   << "them)";
    }
    const std::string started = servers_.Start();
    ASSERT_EQ(started, "");
  }
  void TearDown() override {
    if (HasFailure() && MailServers::Missing().empty()) {
      std::cerr << "Dovecot's log:\n"
                << servers_.DovecotLog() << "the SMTP server's log:\n"
                << servers_.SmtpLog();
    }
    // Nothing the host printed may hold a password.
    for (const std::string& output : outputs_) {
      for (const char* user : {"ann", "bob", "carl"}) {
        EXPECT_EQ(output.find(servers_.Password(user)), std::string::npos) << output;
      }
    }
  }

  fs::path Dir(const std::string& name) const { return world_.Dir(name); }
  std::string Address(const std::string& name) const { return servers_.Address(Lower(name)); }
  std::string ImapUrl(const std::string& name, int port) const {
    return "imaps://" + Lower(name) + "@127.0.0.1:" + std::to_string(port) + "/INBOX";
  }
  std::string SmtpUrl(const std::string& name, int port) const {
    return "smtps://" + Lower(name) + "@127.0.0.1:" + std::to_string(port);
  }
  // The command that prints the player's password, as "pass show" would: it reads a file of
  // the test's own, which the installation never names.
  std::string PasswordCommand(const std::string& name, const std::string& password = "") {
    const fs::path file =
        world_.root() / ("password-" + Lower(name) + "-" + std::to_string(++password_files_));
    WriteWholeFile(file, (password.empty() ? servers_.Password(Lower(name)) : password) + "\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return "cat " + file.string();
  }

  CommandRun Host(const std::vector<std::string>& args) {
    CommandRun run = world_.Host(args);
    outputs_.push_back(run.stdout_text + run.stderr_text);
    return run;
  }
  CommandRun Play(const std::string& command, const std::string& name, const std::string& keys) {
    return Host({command, Dir(name).string(), "--keys", world_.KeyFile(keys).string(), "--clock",
                 test_support::kHostClock});
  }

  // The installation as a new user makes it, with one command.
  void Install(const std::string& name, int imap_port = 0, int smtp_port = 0) {
    const CommandRun run = Host(
        {"init", Dir(name).string(), "--user", name, "--email", Address(name), "--imap",
         ImapUrl(name, imap_port != 0 ? imap_port : servers_.imaps_port()), "--smtp",
         SmtpUrl(name, smtp_port != 0 ? smtp_port : servers_.smtps_port()), "--password-command",
         PasswordCommand(name), "--ca-file", servers_.ca_file().string()});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }
  void Config(const std::string& name, std::vector<std::string> edits) {
    edits.insert(edits.begin(), {"config", Dir(name).string()});
    const CommandRun run = Host(edits);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }
  // ANN starts a game of two with BOB: his P turn goes to his account.
  void StartGameOfTwo() {
    ASSERT_NO_FATAL_FAILURE(Config(
        "ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-mail-system", "E,MYBBS,QWK,001"}));
    ASSERT_NO_FATAL_FAILURE(Config("BOB", {"--address", "ANN=" + Address("ANN")}));
    const CommandRun run = Play("new", "ANN", host_test::kNewGameOfTwo);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }

  // The other mail client on the player's account.
  CommandRun Look(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> command = {
        MailServers::kPython, std::string(DROPLINE_SOURCE_DIR) + "/tests/host/imap-look.py",
        std::to_string(servers_.imaps_port()), servers_.ca_file().string(), Lower(name)};
    command.insert(command.end(), args.begin(), args.end());
    return test_support::RunCommand(
        command,
        {{"PATH", "/usr/bin:/bin"}, {"IMAP_LOOK_PASSWORD", servers_.Password(Lower(name))}},
        world_.root(), {0, 60, 0});
  }
  // Each message of the player's INBOX by Message-ID, with its flags as the other client sees
  // them ("$DroplineDone \Seen"), \Recent left out.
  std::map<std::string, std::string> Flags(const std::string& name) {
    const CommandRun run = Look(name, {"list"});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    std::map<std::string, std::string> flags;
    std::istringstream lines(run.stdout_text);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t tab = line.find('\t');
      std::string list = tab == std::string::npos ? "" : line.substr(tab + 1);
      // \Recent belongs to the session that saw a message first, not to the folder.
      const std::size_t recent = list.find("\\Recent");
      if (recent != std::string::npos) list.erase(recent, 8);
      while (!list.empty() && list.back() == ' ') list.pop_back();
      flags[line.substr(0, tab)] = list;
    }
    return flags;
  }
  // The turns in the player's INBOX, as the server stored them (not the forgery of ForeignMail).
  std::vector<std::string> TurnsIn(const std::string& name) const {
    std::vector<std::string> turns;
    for (const auto& [place, bytes] : servers_.Messages(Lower(name))) {
      if (IsTurn(bytes) && HeaderOf(bytes, "From") != kForger) turns.push_back(bytes);
    }
    return turns;
  }

  HostWorld world_;
  MailServers servers_{{"ann", "bob", "carl"}};
  std::vector<std::string> outputs_;
  int password_files_ = 0;
};

// Mail of the folder's own before the game: a letter, a list message read in the mail app, a
// flagged letter that speaks of the header in its body, and a message that claims to be a turn
// and is none (no player sent it): the host refuses it and never marks it.
struct ForeignMessage {
  std::string messageId;
  std::string flags;      // as placed: Maildir letters
  std::string imapFlags;  // as the other client lists them
  std::string bytes;
};

std::vector<ForeignMessage> ForeignMail(const std::string& to) {
  return {
      {"<letter.77@example.org>", "", "",
       "From: A friend <friend@example.org>\r\nTo: " + to +
           "\r\nSubject: Dropline tonight?\r\nDate: Mon, 21 Dec 2026 09:00:00 +0000\r\n"
           "Message-ID: <letter.77@example.org>\r\n\r\nShall we play?\r\n"},
      {"<list.1@lists.example.org>", "S", "\\Seen",
       "From: News <news@lists.example.org>\r\nTo: players@lists.example.org\r\n"
       "List-Id: <players.lists.example.org>\r\nSubject: [players] This week\r\n"
       "Message-ID: <list.1@lists.example.org>\r\n\r\nNews of the week.\r\n"},
      {"<letter.78@example.org>", "F", "\\Flagged",
       "From: A friend <friend@example.org>\r\nTo: " + to +
           "\r\nSubject: Re: Dropline\r\nMessage-ID: <letter.78@example.org>\r\n\r\n"
           "X-Dropline-Game: (not a header in a body)\r\n"},
      {"<dropline.forged.1@example.org>", "", "",
       "From: " + std::string(kForger) + "\r\nTo: " + to +
           "\r\nSubject: Dropline move 1\r\nMessage-ID: <dropline.forged.1@example.org>\r\n"
           "X-Dropline-Game: 14.03.07.00001\r\nX-Dropline-Move: 1\r\n\r\nNo turn at all.\r\n"},
  };
}

// ---- A whole game through the accounts ----

// Three installations made with one command each; only ANN types the others' addresses. Each
// INBOX holds mail of its own, which keeps its flags; one turn is read in the other client before
// its run, and waits all the same. At the end the game is over at every player, each history
// holds every turn its player sent and got, each turn came from its sender's address with only
// its addressee's notes, and every turn, and nothing else, carries the host's keyword.
TEST_F(MailAccounts, ThreePlayersPlayAWholeGameThroughTheirAccounts) {
  const std::vector<std::string> players = {"ANN", "BOB", "CARL"};
  for (const std::string& name : players) ASSERT_NO_FATAL_FAILURE(Install(name));
  ASSERT_NO_FATAL_FAILURE(
      Config("ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-player",
                     "CARL=" + Address("CARL"), "--add-mail-system", "E,MYBBS,QWK,001"}));
  for (const std::string& name : players) {
    for (const ForeignMessage& message : ForeignMail(Address(name))) {
      servers_.AddMessage(Lower(name), message.bytes, message.flags);
    }
  }

  const std::vector<Move> moves = host_test::GameOfThree();
  MailGame game(players);
  std::vector<Expected> sent;
  std::set<std::string> seen_in_client;  // the turns the other client marked \Seen
  host_test::GameOfThreeTransport accounts;
  accounts.play = [&](const std::string& command, const std::string& name,
                      const std::string& keys) { return Play(command, name, keys); };
  // The other client sets \Seen on the P turn in the mover's INBOX.
  accounts.read_in_client = [&](const std::string& mover) {
    for (const std::string& bytes : TurnsIn(mover)) {
      if (HeaderOf(bytes, "X-Dropline-Kind") == "P") {
        seen_in_client.insert(HeaderOf(bytes, "Message-ID"));
      }
    }
    ASSERT_FALSE(seen_in_client.empty());
    const CommandRun seen = Look(mover, {"see", "X-Dropline-Kind", "P"});
    ASSERT_EQ(seen.status, 0) << seen.stderr_text;
  };
  // A run returns once the server has taken each turn, and the server has stored it by then.
  accounts.delivered = [](const std::string&) {};
  accounts.first_game = [&](const std::string& name) {
    return HeaderOf(TurnsIn(name).front(), "X-Dropline-Game");
  };
  ASSERT_NO_FATAL_FAILURE(host_test::PlayGameOfThree(accounts, moves, game, sent));
  ASSERT_TRUE(game.won());

  const auto private_lines = host_test::PrivateLines(moves);
  for (const std::string& name : players) {
    SCOPED_TRACE(name);
    CommandRun run = Host({"status", Dir(name).string()});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_NE(run.stdout_text.find(host_test::ResultSentence(game)), std::string::npos)
        << run.stdout_text;
    EXPECT_TRUE(run.stdout_text.starts_with("installation of " + name + " <" + Address(name) +
                                            ">, inbox " + ImapUrl(name, servers_.imaps_port()) +
                                            "\n"))
        << run.stdout_text;
    run = Play("run", name, MailGame::ShowKeys());
    EXPECT_EQ(run.status, 4) << "a turn left to take: " << run.stdout_text << run.stderr_text;

    const std::size_t got =
        std::count_if(sent.begin(), sent.end(), [&](const Expected& e) { return e.to == name; });
    const std::size_t made =
        std::count_if(sent.begin(), sent.end(), [&](const Expected& e) { return e.from == name; });
    EXPECT_EQ(HistoryFiles(Dir(name), game.ident()), got + made);

    // The server's copy of each turn: from its sender's address, only its addressee's notes.
    std::vector<Expected> expected;
    for (const Expected& e : sent) {
      if (e.to == name) expected.push_back(e);
    }
    std::set<std::string> turn_ids;
    for (const std::string& bytes : TurnsIn(name)) {
      const std::string id = HeaderOf(bytes, "Message-ID");
      turn_ids.insert(id);
      const int move = std::stoi(HeaderOf(bytes, "X-Dropline-Move"));
      const std::string kind = HeaderOf(bytes, "X-Dropline-Kind");
      SCOPED_TRACE("move " + std::to_string(move) + " " + kind);
      const auto it = std::find_if(expected.begin(), expected.end(), [&](const Expected& e) {
        return e.move == move && e.kind == kind;
      });
      ASSERT_NE(it, expected.end()) << "a turn nobody sent, or one that came twice";
      const Expected turn = *it;
      expected.erase(it);
      EXPECT_EQ(HeaderOf(bytes, "Return-Path"), "<" + Address(turn.from) + ">");
      EXPECT_EQ(HeaderOf(bytes, "From"), Address(turn.from));
      const std::string unfolded = host_test::Unfolded(bytes);
      std::vector<std::string> shown = turn.note.to_all;
      for (const std::string& line : turn.note.to.at(name)) shown.push_back(line);
      for (const std::string& line : shown) {
        EXPECT_NE(unfolded.find(line), std::string::npos) << "missing: " << line;
      }
      for (const auto& [to, line] : private_lines) {
        if (to != name) {
          EXPECT_EQ(unfolded.find(line), std::string::npos) << line;
        }
      }
    }
    for (const Expected& turn : expected) {
      ADD_FAILURE() << "never arrived: move " << turn.move << " " << turn.kind;
    }

    // The flags: the foreign mail's as placed, each turn's keyword (the one read in the other
    // client keeps its \Seen too), and nothing on the message that is no turn.
    std::map<std::string, std::string> wanted;
    for (const ForeignMessage& message : ForeignMail(Address(name))) {
      wanted[message.messageId] = message.imapFlags;
    }
    for (const std::string& id : turn_ids) {
      wanted[id] = std::string(kKeyword) + (seen_in_client.count(id) != 0 ? " \\Seen" : "");
    }
    EXPECT_EQ(Flags(name), wanted);
  }
}

// drex-host play through the accounts: each seat's folder is asked again until the turn for it
// is there, and the game ends with the result shown to every player.
TEST_F(MailAccounts, PlayTakesEachTurnFromTheFolders) {
  const std::vector<std::string> players = {"ANN", "BOB", "CARL"};
  for (const std::string& name : players) ASSERT_NO_FATAL_FAILURE(Install(name));
  ASSERT_NO_FATAL_FAILURE(
      Config("ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-player",
                     "CARL=" + Address("CARL"), "--add-mail-system", "E,MYBBS,QWK,001"}));
  const std::vector<Move> moves = host_test::GameOfThree();
  std::map<std::string, std::string> keys;
  const auto add_run = [&](const std::string& name, const std::string& run_keys) {
    keys[name] += (keys[name].empty() ? "" : "next-run\n") + run_keys;
  };
  MailGame game(players);
  for (std::size_t m = 0; m < moves.size(); ++m) {
    add_run(game.Mover(), m == 0 ? game.FirstMoveKeys(moves[m]) : game.MoveKeys(moves[m]));
    game.Play(moves[m]);
    for (const Expected& turn : host_test::TurnsOfLastMove(game, moves[m].note)) {
      if (turn.kind != "P") add_run(turn.to, MailGame::ShowKeys());
    }
  }
  std::vector<std::string> args = {"play"};
  for (const std::string& name : players) args.push_back(Dir(name).string());
  for (const std::string& name : players) {
    args.insert(args.end(), {"--keys", world_.KeyFile(keys[name]).string()});
  }
  args.insert(args.end(), {"--wait", "30", "--clock", test_support::kHostClock});
  const CommandRun run = Host(args);
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  const std::string ident = HeaderOf(TurnsIn("BOB").front(), "X-Dropline-Game");
  EXPECT_TRUE(
      run.stdout_text.ends_with("The result of the game " + ident + " was shown to every player\n"))
      << run.stdout_text;
}

// Each command that reaches the account's servers runs the password command once, however many
// sessions it opens (a run: the folder, the keyword, a submission for each turn); one that
// reaches none does not run it.
TEST_F(MailAccounts, ThePasswordCommandRunsOncePerCommand) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  const fs::path count = world_.root() / "asked";
  ASSERT_NO_FATAL_FAILURE(Config(
      "BOB", {"--password-command", "echo >> " + count.string() + "; " + PasswordCommand("BOB")}));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  EXPECT_FALSE(fs::exists(count)) << "config ran it";
  const CommandRun run = Play("run", "BOB", host_test::MoveInColumn(2));
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  EXPECT_EQ(ReadWholeFile(count), "\n");
  ASSERT_EQ(Host({"status", Dir("BOB").string()}).status, 0);
  EXPECT_EQ(ReadWholeFile(count), "\n\n");
}

// ---- Two new users ----

// ANN and BOB set up their installations from nothing, each with his account, as the manual
// tells a new user: init, config with the account, then ANN starts a game and BOB answers.
// With DREX_HOST_TRANSCRIPT=FILE set, every command and what it printed is written to FILE.
TEST_F(MailAccounts, TwoNewUsersSetUpTheirAccountsAndPlay) {
  std::string transcript;
  const auto step = [&](const std::vector<std::string>& args, int status) {
    const CommandRun run = Host(args);
    std::string line = "$ drex-host";
    for (const std::string& arg : args) {
      line += " " + (arg.find(' ') == std::string::npos ? arg : "'" + arg + "'");
    }
    transcript += line + "\n" + run.stdout_text + run.stderr_text + "(exit " +
                  std::to_string(run.status) + ")\n\n";
    EXPECT_EQ(run.status, status) << line << "\n" << run.stdout_text << run.stderr_text;
    return run;
  };
  const auto account = [&](const std::string& name) {
    return std::vector<std::string>{"config",
                                    Dir(name).string(),
                                    "--imap",
                                    ImapUrl(name, servers_.imaps_port()),
                                    "--smtp",
                                    SmtpUrl(name, servers_.smtps_port()),
                                    "--password-command",
                                    PasswordCommand(name),
                                    "--ca-file",
                                    servers_.ca_file().string()};
  };
  const auto keys = [&](const std::string& script) { return world_.KeyFile(script).string(); };
  step({"init", Dir("ANN").string(), "--user", "ANN", "--email", Address("ANN"), "--sendmail"}, 0);
  std::vector<std::string> ann = account("ANN");
  ann.insert(ann.end(),
             {"--add-player", "BOB=" + Address("BOB"), "--add-mail-system", "E,MYBBS,QWK,001"});
  step(ann, 0);
  step({"init", Dir("BOB").string(), "--user", "BOB", "--email", Address("BOB"), "--sendmail"}, 0);
  step(account("BOB"), 0);
  step({"new", Dir("ANN").string(), "--keys", keys(host_test::kNewGameOfTwo), "--clock",
        test_support::kHostClock},
       0);
  const CommandRun waiting = step({"status", Dir("BOB").string()}, 0);
  EXPECT_NE(waiting.stdout_text.find("\nwaiting: UID 1: game 14.03.07."), std::string::npos)
      << waiting.stdout_text;
  const CommandRun answered =
      step({"run", Dir("BOB").string(), "--keys", keys(host_test::MoveInColumn(2)), "--clock",
            test_support::kHostClock},
           0);
  ASSERT_EQ(TurnsIn("ANN").size(), 1u);
  const std::string ident = HeaderOf(TurnsIn("ANN").front(), "X-Dropline-Game");
  EXPECT_EQ(answered.stdout_text, "learned the address of ANN from game " + ident + " move 1: " +
                                      Address("ANN") + "\ngame " + ident + " move 2: P to ANN\n");
  step({"status", Dir("ANN").string()}, 0);
  step({"run", Dir("ANN").string(), "--keys", keys(host_test::MoveInColumn(3)), "--clock",
        test_support::kHostClock},
       0);
  step({"status", Dir("ANN").string()}, 0);
  step({"status", Dir("BOB").string()}, 0);

  if (const char* file = std::getenv("DREX_HOST_TRANSCRIPT"); file != nullptr && *file != 0) {
    WriteWholeFile(file, transcript);
  }
}

// ---- What the folder holds ----

// Only a turn the server lists is taken: a copy of a folder since made anew (another UID
// validity) is set aside at once, and BOB's turn, fetched by a status, once it is deleted in the
// other client; then no turn waits.
TEST_F(MailAccounts, ATurnDeletedFromTheFolderOrOfAFolderMadeAnewIsNotTaken) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  CommandRun run = Host({"status", Dir("BOB").string()});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_NE(run.stdout_text.find("\nwaiting: UID 1: game 14.03.07."), std::string::npos)
      << run.stdout_text;
  const std::vector<fs::path> copies = HostWorld::MessagesIn(Dir("BOB") / "imap", "new");
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies.front().filename().string();
  ASSERT_TRUE(copy.starts_with("imap.") && copy.ends_with(".0000000001")) << copy;
  const std::string old_folder = "imap.0000000007.0000000001";
  WriteWholeFile(Dir("BOB") / "imap" / "new" / old_folder, ReadWholeFile(copies.front()));
  run = Host({"status", Dir("BOB").string()});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(HostWorld::MessagesIn(Dir("BOB") / "imap", "aside"),
            std::vector<fs::path>{Dir("BOB") / "imap" / "aside" / old_folder});
  EXPECT_NE(run.stdout_text.find("\nwaiting: UID 1: game 14.03.07."), std::string::npos)
      << run.stdout_text;

  const CommandRun deleted = Look(
      "BOB", {"delete", "X-Dropline-Game", HeaderOf(TurnsIn("BOB").front(), "X-Dropline-Game")});
  ASSERT_EQ(deleted.status, 0) << deleted.stderr_text;
  ASSERT_EQ(TurnsIn("BOB").size(), 0u);
  run = Host({"status", Dir("BOB").string()});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_NE(run.stdout_text.find("\nno turn waits in the inbox\n"), std::string::npos)
      << run.stdout_text;
  EXPECT_EQ(HostWorld::MessagesIn(Dir("BOB") / "imap", "new"), std::vector<fs::path>{});
  EXPECT_EQ(HostWorld::MessagesIn(Dir("BOB") / "imap", "aside"),
            (std::vector<fs::path>{Dir("BOB") / "imap" / "aside" / old_folder,
                                   Dir("BOB") / "imap" / "aside" / copy}));
  run = Play("run", "BOB", host_test::MoveInColumn(2));
  EXPECT_EQ(run.status, 4) << run.stdout_text << run.stderr_text;
  EXPECT_EQ(run.stderr_text,
            "drex-host: No turn waits in " + ImapUrl("BOB", servers_.imaps_port()) + "\n");
}

// ---- Faults of the servers: nothing lost ----

// A turn the provider accepted and could not deliver comes back as a delivery report into the
// sender's folder, which has no turn header: status names the bounce, and the report keeps its
// flags (none) in the folder.
TEST_F(MailAccounts, ABounceInTheFolderIsNamedByStatus) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  const std::string turn = TurnsIn("BOB").at(0);
  const std::string ident = HeaderOf(turn, "X-Dropline-Game");
  const std::string report =
      "From: Mail Delivery System <MAILER-DAEMON@dropline.test>\r\nTo: " + Address("ANN") +
      "\r\nSubject: Undelivered Mail Returned to Sender\r\n"
      "Message-ID: <report.1@dropline.test>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain\r\n\r\nYour message could not be delivered.\r\n\r\n"
      "--b1\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; dropline.test"
      "\r\n\r\nFinal-Recipient: rfc822; " +
      Address("BOB") +
      "\r\nAction: failed\r\nStatus: 5.2.2\r\nDiagnostic-Code: smtp; mailbox full\r\n\r\n"
      "--b1\r\nContent-Type: text/rfc822-headers\r\n\r\nMessage-ID: " +
      HeaderOf(turn, "Message-ID") + "\r\n\r\n--b1--\r\n";
  servers_.AddMessage("ann", report, "");

  const CommandRun status = Host({"status", Dir("ANN").string()});
  ASSERT_EQ(status.status, 0) << status.stderr_text;
  EXPECT_NE(status.stdout_text.find("turn 1 to BOB bounced: mailbox full\n  game " + ident +
                                    ": once the address is right, drex-host resend " +
                                    Dir("ANN").string() + " " + ident + " 1 sends it again\n"),
            std::string::npos)
      << status.stdout_text;
  EXPECT_EQ(Flags("ANN").at("<report.1@dropline.test>"), "");
}

// The connection drops half way through the FETCH of BOB's turn: run fails, naming the server,
// and writes nothing of the turn; the next run, through the server itself, takes it.
TEST_F(MailAccounts, AConnectionDroppedInAFetchLeavesTheTurnWaiting) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB", servers_.imap_cut_fetch_port()));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());

  CommandRun run = Play("run", "BOB", host_test::MoveInColumn(2));
  EXPECT_EQ(run.status, 1) << run.stdout_text << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_TRUE(run.stderr_text.starts_with("drex-host: "));
  EXPECT_NE(run.stderr_text.find(ImapUrl("BOB", servers_.imap_cut_fetch_port())), std::string::npos)
      << run.stderr_text;
  EXPECT_TRUE(fs::is_empty(Dir("BOB") / "history"));
  EXPECT_TRUE(fs::is_empty(Dir("BOB") / "imap" / "new"));
  EXPECT_EQ(TurnsIn("BOB").size(), 1u);

  ASSERT_NO_FATAL_FAILURE(Config("BOB", {"--imap", ImapUrl("BOB", servers_.imaps_port())}));
  run = Play("run", "BOB", host_test::MoveInColumn(2));
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  const std::string ident = HeaderOf(TurnsIn("BOB").front(), "X-Dropline-Game");
  EXPECT_EQ(run.stdout_text, "game " + ident + " move 2: P to ANN\n");
  EXPECT_EQ(TurnsIn("ANN").size(), 1u);
}

// The connection drops 100 bytes into the DATA of ANN's first turn: new fails, naming the
// server, BOB gets nothing, status names the turn the outbox keeps, and send delivers it once
// the server is reached.
TEST_F(MailAccounts, AConnectionDroppedInDataKeepsTheTurnInTheOutbox) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN", 0, servers_.smtp_cut_data_port()));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  ASSERT_NO_FATAL_FAILURE(Config(
      "ANN", {"--add-player", "BOB=" + Address("BOB"), "--add-mail-system", "E,MYBBS,QWK,001"}));
  ASSERT_NO_FATAL_FAILURE(Config("BOB", {"--address", "ANN=" + Address("ANN")}));

  CommandRun run = Play("new", "ANN", host_test::kNewGameOfTwo);
  EXPECT_EQ(run.status, 1) << run.stdout_text << run.stderr_text;
  EXPECT_TRUE(run.stderr_text.starts_with(
      "drex-host: Not every turn could be delivered; the outbox keeps them and the next "
      "drex-host command on this installation tries again:\n  "))
      << run.stderr_text;
  EXPECT_NE(run.stderr_text.find(SmtpUrl("ANN", servers_.smtp_cut_data_port())), std::string::npos)
      << run.stderr_text;
  EXPECT_EQ(servers_.Messages("bob").size(), 0u);

  run = Host({"status", Dir("ANN").string()});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const std::size_t waiting = run.stdout_text.find("undelivered: game ");
  ASSERT_NE(waiting, std::string::npos) << run.stdout_text;
  const std::size_t at = waiting + std::string("undelivered: game ").size();
  const std::string ident = run.stdout_text.substr(at, run.stdout_text.find(' ', at) - at);
  EXPECT_TRUE(run.stdout_text.ends_with("undelivered: game " + ident + " move 1 P to BOB\n"))
      << run.stdout_text;

  ASSERT_NO_FATAL_FAILURE(Config("ANN", {"--smtp", SmtpUrl("ANN", servers_.smtps_port())}));
  run = Host({"send", Dir("ANN").string()});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "Delivered 1 turn\n");
  ASSERT_EQ(TurnsIn("BOB").size(), 1u);
  EXPECT_EQ(HeaderOf(TurnsIn("BOB").front(), "X-Dropline-Game"), ident);
  run = Play("run", "BOB", host_test::MoveInColumn(2));
  EXPECT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
}

// A password the server refuses, a server that is not there and a certificate for another name:
// run and status fail with the server named, and the installation is left byte for byte as it
// was.
TEST_F(MailAccounts, ARefusedLoginAMissingServerOrAWrongCertificateChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  struct Case {
    const char* what;
    std::vector<std::string> edits;
    int port;
  };
  const int nobody = FreeLoopbackPort();
  const Case cases[] = {
      {"a wrong password",
       {"--password-command", PasswordCommand("BOB", "not-the-password")},
       servers_.imaps_port()},
      {"a server that is not there",
       {"--imap", ImapUrl("BOB", nobody), "--password-command", PasswordCommand("BOB")},
       nobody},
      {"a certificate for another name",
       {"--imap", ImapUrl("BOB", servers_.imap_wrong_name_port()), "--password-command",
        PasswordCommand("BOB")},
       servers_.imap_wrong_name_port()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Config("BOB", c.edits));
    const std::map<std::string, std::string> before = FilesUnder(Dir("BOB"));
    for (const char* command : {"run", "status"}) {
      const CommandRun run = command == std::string("run")
                                 ? Play("run", "BOB", host_test::MoveInColumn(2))
                                 : Host({"status", Dir("BOB").string()});
      EXPECT_EQ(run.status, 1) << command << ": " << run.stdout_text << run.stderr_text;
      EXPECT_EQ(run.stdout_text, "") << command;
      EXPECT_TRUE(run.stderr_text.starts_with("drex-host: ")) << run.stderr_text;
      EXPECT_NE(run.stderr_text.find(ImapUrl("BOB", c.port)), std::string::npos)
          << command << ": " << run.stderr_text;
    }
    EXPECT_EQ(FilesUnder(Dir("BOB")), before);
  }
  EXPECT_EQ(TurnsIn("BOB").size(), 1u);
}

// The server goes away while the game runs: the move goes out all the same, the keyword that
// could not be set is named, and the next command sets it.
TEST_F(MailAccounts, AKeywordThatCannotBeSetIsSetByTheNextCommand) {
  const int relay_port = FreeLoopbackPort();
  Relay relay(relay_port, servers_.imaps_port());
  ASSERT_EQ(relay.Start(), "");
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB", relay_port));
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  // The certificate names 127.0.0.1, whichever port the relay listens on.
  const fs::path game = world_.root() / "game-then-server-gone";
  WriteWholeFile(game, "#!/bin/sh\n" + (fs::path(DROPLINE_BUILD_DIR) / "dropline").string() +
                           " \"$@\"\nstatus=$?\nkill " + std::to_string(relay.pid()) +
                           "\nexit $status\n");
  fs::permissions(game, fs::perms::owner_all);

  CommandRun run = Host({"run", Dir("BOB").string(), "--keys",
                         world_.KeyFile(host_test::MoveInColumn(2)).string(), "--clock",
                         test_support::kHostClock, "--game", game.string()});
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("drex-host: the turn of UID 1 in " + ImapUrl("BOB", relay_port) +
                                 " was played, but its keyword could not be set ("),
            std::string::npos)
      << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("); the next command tries again\n"), std::string::npos)
      << run.stderr_text;
  EXPECT_EQ(TurnsIn("ANN").size(), 1u);
  const std::string id = HeaderOf(TurnsIn("BOB").front(), "Message-ID");
  EXPECT_EQ(Flags("BOB")[id], "");

  relay.Stop();
  ASSERT_EQ(relay.Start(), "");
  run = Host({"status", Dir("BOB").string()});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(Flags("BOB")[id], kKeyword);
}

// BOB's INBOX holds 10,000 other messages, and one with the turns' header too large to be a
// turn: his run still takes his turn and names that message (the time it took is printed, for
// the record).
TEST_F(MailAccounts, AFolderOfTenThousandOtherMessages) {
  ASSERT_NO_FATAL_FAILURE(Install("ANN"));
  ASSERT_NO_FATAL_FAILURE(Install("BOB"));
  servers_.AddMessage("bob",
                      "From: " + std::string(kForger) +
                          "\r\nTo: bob@dropline.test\r\nX-Dropline-Game: 14.03.07.00001\r\n"
                          "Message-ID: <large@example.org>\r\n\r\n" +
                          std::string(70 * 1024, 'x') + "\r\n",
                      "");
  for (int i = 0; i < 10000; ++i) {
    const std::string id = "<other." + std::to_string(i) + "@example.org>";
    servers_.AddMessage("bob",
                        "From: list@example.org\r\nTo: bob@dropline.test\r\nSubject: Message " +
                            std::to_string(i) + "\r\nMessage-ID: " + id + "\r\n\r\nText.\r\n",
                        i % 2 == 0 ? "S" : "");
  }
  ASSERT_NO_FATAL_FAILURE(StartGameOfTwo());
  const auto start = std::chrono::steady_clock::now();
  const CommandRun run = Play("run", "BOB", host_test::MoveInColumn(2));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
  EXPECT_EQ(TurnsIn("ANN").size(), 1u);
  // The server numbers the messages put into its folder in an order of its own.
  const std::string prefix = "drex-host: IMAP server " + ImapUrl("BOB", servers_.imaps_port()) +
                             ": reading the message of UID ";
  ASSERT_TRUE(run.stderr_text.starts_with(prefix)) << run.stderr_text;
  const std::string uid = run.stderr_text.substr(
      prefix.size(), run.stderr_text.find(' ', prefix.size()) - prefix.size());
  EXPECT_EQ(run.stderr_text, prefix + uid +
                                 " failed: the message is larger than 65536 bytes; it has the "
                                 "header of a turn and cannot be one: left in the folder\n");
  std::cout << "run with 10,000 other messages in the folder: " << took.count() << " ms\n";
}

}  // namespace
