// drex-host killed at any moment loses and doubles nothing. A short game between two
// installations is played with every `new` and `run` killed (SIGKILL) after a random delay,
// the host itself or the game it runs, and then done again the way a player would; after each
// step every turn is waiting in exactly one inbox or was delivered exactly once, and the game
// ends as the same game played without a kill. An init killed at stepped points of its run
// leaves nothing or a whole installation, and is done again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/books.h"
#include "host/history.h"
#include "host/mail_message.h"
#include "host_test_support.h"
#include "platform/text.h"
#include "support/host_world.h"
#include "support/mail_records.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using Clock = std::chrono::steady_clock;

// One command of the game.
struct Step {
  std::string who;
  std::string command;  // "new" or "run"
  std::string keys;
};

// ANN starts and drops in column 1 four times; BOB answers in column 2; ANN's fourth piece
// wins (the result carries move 6) and BOB is shown the result.
const std::vector<Step> kSteps = {
    {"ANN", "new", host_test::kNewGameOfTwo},   {"BOB", "run", host_test::MoveInColumn(2)},
    {"ANN", "run", host_test::MoveInColumn(1)}, {"BOB", "run", host_test::MoveInColumn(2)},
    {"ANN", "run", host_test::MoveInColumn(1)}, {"BOB", "run", host_test::MoveInColumn(2)},
    {"ANN", "run", host_test::MoveInColumn(1)}, {"BOB", "run", "key Enter\nkey Enter\n"},
};

// The turn each step sends (the last step sends none); step i + 1 takes it.
struct Sent {
  std::string from, to;
  int move;
  std::string kind;
};
const std::vector<Sent> kSent = {
    {"ANN", "BOB", 1, "P"}, {"BOB", "ANN", 2, "P"}, {"ANN", "BOB", 3, "P"}, {"BOB", "ANN", 4, "P"},
    {"ANN", "BOB", 5, "P"}, {"BOB", "ANN", 6, "P"}, {"ANN", "BOB", 6, "R"}};

std::string Address(const std::string& name) {
  return name == "ANN" ? "ann@localhost" : "bob@localhost";
}

// The game text with its identifier (field 4, random for each new game) replaced.
std::string WithoutIdent(const std::string& text) {
  std::size_t start = 0;
  for (int field = 1; field < 4 && start != std::string::npos; ++field) {
    start = text.find(':', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return text;
  const std::size_t end = text.find(':', start);
  return text.substr(0, start) + "<ident>" + (end == std::string::npos ? "" : text.substr(end));
}

// What the installations hold, as lines: every message of each inbox ("inbox BOB: 1 P
// ANN->BOB new"), every history entry ("history ANN: 0001-sent"), anything an outbox holds and
// any file still being written ("tmp ...", in an inbox's tmp/ or the history).
struct Holdings {
  std::multiset<std::string> lines;
  std::map<std::string, std::string> texts;  // by "to move kind", the identifier replaced
  std::set<std::string> games;               // the game identifiers of the messages
  std::multiset<std::string> messages;       // "BOB 1 P": each inbox's messages, in any state
};

Holdings HoldingsOf(const HostWorld& world) {
  Holdings held;
  for (const std::string who : {"ANN", "BOB"}) {
    for (const char* folder : {"new", "cur"}) {
      for (const fs::path& file : HostWorld::MessagesIn(world.Inbox(who), folder)) {
        const ParsedTurn parsed = ParseTurnMessage(ReadWholeFile(file));
        if (!parsed.turn) {
          held.lines.insert("inbox " + who + ": not a turn: " + file.filename().string());
          continue;
        }
        const TurnMessage& turn = *parsed.turn;
        // Whether the turn was taken is the books' (or the history's) to say; the seen flag the
        // host adds after them is only for a mail client and may be missing after a kill.
        const std::optional<BookEntry> booked =
            Books(world.Dir(who) / "books").Find(turn.messageId);
        const bool taken = (booked && (booked->state == BookState::kAnswered ||
                                       booked->state == BookState::kShown)) ||
                           History(world.Dir(who) / "history").Received(turn).has_value();
        const std::string state = taken ? "taken" : "waiting";
        const std::string from = turn.from == Address("ANN")   ? "ANN"
                                 : turn.from == Address("BOB") ? "BOB"
                                                               : turn.from;
        const std::string to = turn.to == Address("ANN")   ? "ANN"
                               : turn.to == Address("BOB") ? "BOB"
                                                           : turn.to;
        held.lines.insert("inbox " + who + ": " + std::to_string(turn.move) + " " +
                          HeaderLetterOf(turn.kind) + " " + from + "->" + to + " " + state);
        const std::string key =
            who + " " + std::to_string(turn.move) + " " + HeaderLetterOf(turn.kind);
        held.texts[key] = WithoutIdent(turn.text);
        held.messages.insert(key);
        held.games.insert(turn.gameIdent);
      }
    }
    for (const fs::path& leftover : HostWorld::MessagesIn(world.Inbox(who), "tmp")) {
      held.lines.insert("tmp " + who + ": " + leftover.filename().string());
    }
    for (const fs::path& leftover : HostWorld::MessagesIn(world.Dir(who), "outbox")) {
      held.lines.insert("outbox " + who + ": " + leftover.filename().string());
    }
    for (const fs::path& game : HostWorld::MessagesIn(world.Dir(who), "history")) {
      for (const fs::path& entry : HostWorld::MessagesIn(game, "")) {
        const std::string name = entry.filename().string();
        if (name.front() == '.') {
          // A file being written (it is renamed into place when whole).
          held.lines.insert("tmp " + who + ": history " + name);
          continue;
        }
        // "0001-sent-<id>.eml" without the id.
        held.lines.insert("history " + who + ": " + name.substr(0, name.rfind('-')));
      }
    }
  }
  return held;
}

// What the installations hold once the first `steps_done` steps are done.
std::multiset<std::string> Expected(std::size_t steps_done) {
  std::multiset<std::string> lines;
  for (std::size_t i = 0; i < kSent.size() && i < steps_done; ++i) {
    const Sent& sent = kSent[i];
    const bool taken = i + 1 < steps_done;
    char move[8];
    std::snprintf(move, sizeof move, "%04d", sent.move);
    lines.insert("inbox " + sent.to + ": " + std::to_string(sent.move) + " " + sent.kind + " " +
                 sent.from + "->" + sent.to + " " + (taken ? "taken" : "waiting"));
    lines.insert("history " + sent.from + ": " + move + "-sent");
    if (taken) lines.insert("history " + sent.to + ": " + move + "-received");
  }
  return lines;
}

std::string Listed(const std::multiset<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Once a step is done (and it may have been killed and done again), the installations hold
// exactly what the game so far sent, each turn once, and nothing half-done.
void ExpectSettled(const HostWorld& world, std::size_t steps_done, const Holdings& undisturbed) {
  const Holdings held = HoldingsOf(world);
  EXPECT_EQ(Listed(held.lines), Listed(Expected(steps_done)));
  EXPECT_LE(held.games.size(), 1u) << "turns of more than one game";
  for (const auto& [turn, text] : held.texts) {
    const auto calm = undisturbed.texts.find(turn);
    if (calm == undisturbed.texts.end()) {
      ADD_FAILURE() << "a turn the undisturbed game did not send: " << turn;
    } else {
      EXPECT_EQ(text, calm->second) << turn;
    }
  }
}

// Right after a kill in step `step`: what the steps before left is all there; of the step's own
// work any part may be done or not, and none twice. A batch the host was writing or delivering
// may wait in the outbox, and a file may be half written.
void ExpectNothingDoubled(const HostWorld& world, std::size_t step) {
  const std::multiset<std::string> before = Expected(step);
  const std::multiset<std::string> after = Expected(step + 1);
  const Holdings held = HoldingsOf(world);
  for (const std::string& line : held.lines) {
    if (line.rfind("outbox ", 0) == 0 || line.rfind("tmp ", 0) == 0) continue;
    EXPECT_TRUE(before.count(line) != 0 || after.count(line) != 0) << "unexpected: " << line;
    EXPECT_EQ(held.lines.count(line), 1u) << "twice: " << line;
  }
  // One message per inbox, move and kind, whether it was taken yet or not.
  for (const std::string& message : held.messages) {
    EXPECT_EQ(held.messages.count(message), 1u) << "twice: " << message;
  }
  for (const std::string& line : before) {
    if (after.count(line) != 0) {
      EXPECT_EQ(held.lines.count(line), 1u) << "lost: " << line;
    }
  }
}

// The game's child of the host `host`, or 0 while it has none.
pid_t ChildOf(pid_t host) {
  const std::string children = ReadWholeFile("/proc/" + std::to_string(host) + "/task/" +
                                             std::to_string(host) + "/children");
  return children.empty() ? 0 : static_cast<pid_t>(std::stol(children));
}

// What is killed, and from when the delay counts.
enum class Kill {
  kHost,           // the host, the delay from its start
  kGame,           // the game the host runs, the delay from the game's start
  kHostAfterGame,  // the host, the delay from the end of its game: while it sends the turns
};
const char* Describe(Kill kill) {
  switch (kill) {
    case Kill::kHost:
      return "host";
    case Kill::kGame:
      return "game";
    case Kill::kHostAfterGame:
      return "host after its game";
  }
  return "";
}

// drex-host with these arguments, started as the world's Host would start it, its output
// going to `log`; its process id.
pid_t SpawnHost(const HostWorld& world, const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> argv_strings = {test_support::HostBinary().string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin",
                                          "HOME=" + (world.root() / "home").string()};
  test_support::ExecStrings argv(std::move(argv_strings));
  test_support::ExecStrings envp(std::move(env_strings));
  const std::string root = world.root().string();
  const std::string log_path = log.string();

  const pid_t host = ::fork();
  if (host == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (::chdir(root.c_str()) != 0 || null_fd < 0 || log_fd < 0 || ::dup2(null_fd, 0) < 0 ||
        ::dup2(log_fd, 1) < 0 || ::dup2(log_fd, 2) < 0) {
      ::_exit(126);
    }
    ::execve(argv.data()[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return host;
}

// A host run that is killed with SIGKILL as `kill` and `delay` say. The host's exit status,
// -1 when the kill ended it.
int RunAndKill(const HostWorld& world, const std::vector<std::string>& args, Kill kill,
               std::chrono::microseconds delay, const fs::path& log) {
  const pid_t host = SpawnHost(world, args, log);
  if (host < 0) return -2;

  int wstatus = 0;
  bool ended = false;
  // Waits until the host has a game child (`present`) or has none any more; false when the
  // host ended first.
  const auto await_game = [&](bool present, pid_t& game) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
    while (!ended && Clock::now() < give_up) {
      ended = ::waitpid(host, &wstatus, WNOHANG) == host;
      game = ended ? 0 : ChildOf(host);
      if (!ended && (game != 0) == present) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  };
  pid_t game = 0;
  switch (kill) {
    case Kill::kHost:
      std::this_thread::sleep_for(delay);
      ::kill(host, SIGKILL);
      break;
    case Kill::kGame:
      if (await_game(true, game)) {
        std::this_thread::sleep_for(delay);
        ::kill(game, SIGKILL);
      }
      break;
    case Kill::kHostAfterGame:
      if (await_game(true, game) && await_game(false, game)) {
        std::this_thread::sleep_for(delay);
        ::kill(host, SIGKILL);
      }
      break;
  }
  if (ended) return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  bool timed_out = false;
  const int status = test_support::WaitForExit(host, 60, timed_out);
  EXPECT_FALSE(timed_out) << "the host hung after the kill";
  return status;
}

std::vector<std::string> ArgsOf(HostWorld& world, const Step& step) {
  return {step.command, world.Dir(step.who).string(), "--keys", world.KeyFile(step.keys).string(),
          "--clock",    test_support::kHostClock};
}

// Whether ANN's killed `new` got as far as a game: a batch committed to the outbox, or turns
// kept in the history. Then the way on is to send what waits, not to start another game.
bool GameWasStarted(const HostWorld& world) {
  for (const fs::path& entry : HostWorld::MessagesIn(world.Dir("ANN"), "outbox")) {
    if (entry.filename().string().front() != '.') return true;
  }
  return !HostWorld::MessagesIn(world.Dir("ANN"), "history").empty();
}

TEST(KillTest, KilledHostsLoseAndDoubleNoTurn) {
  // The game without a kill: what every turn says, and how long each step takes.
  HostWorld calm;
  ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(calm));
  std::vector<Clock::duration> durations;
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    SCOPED_TRACE("undisturbed step " + std::to_string(i));
    const std::vector<std::string> args = ArgsOf(calm, kSteps[i]);
    const Clock::time_point start = Clock::now();
    const auto run = calm.Host(args);
    durations.push_back(Clock::now() - start);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ExpectSettled(calm, i + 1, HoldingsOf(calm));
  }
  const Holdings undisturbed = HoldingsOf(calm);
  ASSERT_EQ(undisturbed.texts.size(), kSent.size());
  ASSERT_NE(undisturbed.texts.at("BOB 6 R").find(":STOP"), std::string::npos);

  // Sanitized binaries are slower; the delays follow the measured steps, fewer games suffice.
  const std::vector<unsigned> seeds =
      test_support::kAddressSanitizer
          ? std::vector<unsigned>{1, 2, 3}
          : std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int attempts_cut_short = 0;
  for (const unsigned seed : seeds) {
    std::mt19937 random(seed);
    HostWorld world;
    ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(world));
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      const Step& step = kSteps[i];
      const std::vector<std::string> args = ArgsOf(world, step);
      const Kill kill = static_cast<Kill>(std::uniform_int_distribution<int>(0, 2)(random));
      // Over the whole run; after the game, over the last part of it, where the turns go out.
      const auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(durations[i]);
      const auto span = kill == Kill::kHostAfterGame ? run_time / 4 : run_time * 6 / 5;
      const std::chrono::microseconds delay(
          std::uniform_int_distribution<long>(0, static_cast<long>(span.count()))(random));
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" +
                   step.who + " " + step.command + "), " + Describe(kill) + " killed after " +
                   std::to_string(delay.count()) + " us");
      const fs::path log = world.root() / ("killed-" + std::to_string(i) + ".log");
      const int status = RunAndKill(world, args, kill, delay, log);
      if (status == 0) {
        ExpectSettled(world, i + 1, undisturbed);
        continue;
      }
      ++attempts_cut_short;
      ExpectNothingDoubled(world, i);

      // Done again; the host waits for a game the killed host left running.
      const bool started = step.command == "new" && GameWasStarted(world);
      const auto again =
          world.Host(started ? std::vector<std::string>{"send", world.Dir("ANN").string()} : args);
      // A step whose turns were committed before the kill is finished by the next command,
      // which then finds no turn waiting.
      EXPECT_TRUE(again.status == 0 || (again.status == 4 && step.command == "run"))
          << "status " << again.status << "\n"
          << again.stderr_text << "killed run: " << ReadWholeFile(log);
      ExpectSettled(world, i + 1, undisturbed);
      if (testing::Test::HasFailure()) return;
    }
    ExpectSettled(world, kSteps.size(), undisturbed);
    // The result as the undisturbed game ended.
    EXPECT_EQ(HoldingsOf(world).texts.at("BOB 6 R"), undisturbed.texts.at("BOB 6 R"));
  }
  // The delays reach into the runs: the kills cut runs short.
  EXPECT_GT(attempts_cut_short, 0);
}

// A game left running by a killed host holds the installation's lock: the next host waits for
// it to end before it writes the incoming record the game may still read.
TEST(KillTest, GameLeftRunningKeepsTheNextHostOut) {
  HostWorld world;
  ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(world));
  ASSERT_EQ(world.Host(ArgsOf(world, kSteps[0])).status, 0);
  const std::vector<fs::path> first_move = HostWorld::MessagesIn(world.Inbox("BOB"), "new");
  ASSERT_EQ(first_move.size(), 1u);
  const std::string ident =
      ParseTurnMessage(ReadWholeFile(first_move[0])).turn.value_or(TurnMessage{}).gameIdent;

  // A stand-in for the game that runs until the test lets it go (or the world is gone), and
  // writes when it starts and ends.
  const fs::path marks = world.root() / "game-marks";
  const fs::path release = world.root() / "release";
  const fs::path game = world.root() / "held-game";
  test_support::WriteWholeFile(
      game, "#!/bin/sh\necho started >> '" + marks.string() + "'\nwhile [ -d '" +
                world.root().string() + "' ] && [ ! -e '" + release.string() +
                "' ]; do sleep 0.01; done\necho ended >> '" + marks.string() + "'\n");
  fs::permissions(game, fs::perms::owner_all);
  struct Release {
    fs::path file;
    ~Release() { test_support::WriteWholeFile(file, ""); }
  } release_at_end{release};

  const std::string bob = world.Dir("BOB").string();
  // Given keys, as a headless run: the stand-in reads none.
  const pid_t first =
      SpawnHost(world, {"run", bob, "--game", game.string(), "--keys", world.KeyFile("").string()},
                world.root() / "first.log");
  ASSERT_GT(first, 0);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
  while (ReadWholeFile(marks).empty() && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ReadWholeFile(marks), "started\n");
  ::kill(first, SIGKILL);
  bool timed_out = false;
  EXPECT_EQ(test_support::WaitForExit(first, 60, timed_out), -1);

  // The next host, with the real game, waits and says so.
  const fs::path log = world.root() / "second.log";
  const pid_t second = SpawnHost(world, ArgsOf(world, kSteps[1]), log);
  ASSERT_GT(second, 0);
  const std::string waiting =
      "drex-host: waiting for " + bob + " (another drex-host or its game works there)\n";
  int wstatus = 0;
  bool ended = false;
  while (ReadWholeFile(log).find(waiting) == std::string::npos && !ended &&
         Clock::now() < give_up) {
    ended = ::waitpid(second, &wstatus, WNOHANG) == second;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(ended) << "the next host did not wait for the game: " << ReadWholeFile(log);
  EXPECT_EQ(ReadWholeFile(marks), "started\n");

  test_support::WriteWholeFile(release, "");
  const int status = ended ? (WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1)
                           : test_support::WaitForExit(second, 60, timed_out);
  EXPECT_EQ(status, 0) << ReadWholeFile(log);
  EXPECT_EQ(ReadWholeFile(marks), "started\nended\n");
  EXPECT_EQ(ReadWholeFile(log), waiting + "game " + ident + " move 2: P to ANN\n");
}

// Every directory and file under `dir`, by its path there ("d drive", "f drex-host.conf").
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string kind = it->is_directory() ? "d " : it->is_regular_file() ? "f " : "? ";
    entries.insert(kind + it->path().lexically_relative(dir).string());
  }
  return entries;
}

// The names beside the installations that a killed init may leave: its unfinished directory.
std::set<std::string> Unfinished(const HostWorld& world) {
  std::set<std::string> names;
  for (const fs::path& entry : HostWorld::MessagesIn(world.root(), "")) {
    const std::string name = entry.filename().string();
    if (name.find(".init-") != std::string::npos) names.insert(name);
  }
  return names;
}

// An init killed at any point of its run leaves the directory as it found it (missing, or the
// empty directory it was given) or a whole installation: never part of one. What else it may
// leave, its unfinished directory beside and its registration in the network folder, the next
// init removes or takes as its own, and that init succeeds.
TEST(KillTest, KilledInitLeavesNothingOrAWholeInstallation) {
  HostWorld world;
  ASSERT_EQ(world.Init("BOB").status, 0);
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(world.Init("ANN").status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  const std::set<std::string> whole = Listing(world.Dir("ANN"));
  ASSERT_NE(whole.count("f drive/DREX/DREX-CFG.DAT"), 0u);

  const int runs = test_support::kAddressSanitizer ? 16 : 40;
  int cut_short = 0;
  for (int run = 0; run < runs; ++run) {
    // Stepped over the undisturbed run and a little past it; every other one given an empty
    // directory to take.
    const std::chrono::microseconds delay(took.count() * 6 / 5 * run / runs);
    const std::string name = "P" + std::to_string(run);
    const fs::path dir = world.Dir(name);
    const bool given = run % 2 == 1;
    if (given) fs::create_directory(dir);
    SCOPED_TRACE(name + " killed after " + std::to_string(delay.count()) + " us" +
                 (given ? ", its directory given" : ""));
    const std::vector<std::string> args = {"init", dir.string(), "--user",
                                           name,   "--network",  world.network().string()};
    const fs::path log = world.root() / ("init-" + name + ".log");
    const int status = RunAndKill(world, args, Kill::kHost, delay, log);
    const std::string settings =
        "# drex-host settings of this installation (drex-host config changes them)\n"
        "address = " +
        AsciiLowerCased(name) +
        "@localhost\ntransport = network\nnetwork = " + world.network().string() +
        "\ninbox = " + (dir / "Maildir").string() + "\n";
    const bool made = fs::exists(dir / "drex-host.conf");
    if (status == 0) {
      EXPECT_TRUE(made) << ReadWholeFile(log);
    } else {
      ++cut_short;
      EXPECT_EQ(status, -1) << "not the kill: " << ReadWholeFile(log);
    }
    if (made) {
      EXPECT_EQ(Listing(dir), whole);
      EXPECT_EQ(ReadWholeFile(dir / "drex-host.conf"), settings);
      EXPECT_EQ(ReadWholeFile(dir / "drive" / "DREX" / "DREX-CFG.DAT"),
                mail_records::LocalUserRecord(name) + mail_records::OptionRecord("ON") +
                    mail_records::ConfigRecord('P', "\\FACES\\"));
      const auto shown = world.Host({"config", dir.string()});
      EXPECT_EQ(shown.status, 0) << shown.stderr_text;
    } else {
      EXPECT_EQ(fs::exists(dir), given);
      if (given) {
        EXPECT_TRUE(fs::is_empty(dir)) << "part of an installation";
      }
      const auto again = world.Host(args);
      EXPECT_EQ(again.status, 0) << again.stderr_text << "killed run: " << ReadWholeFile(log);
      EXPECT_EQ(Listing(dir), whole);
      EXPECT_EQ(ReadWholeFile(dir / "drex-host.conf"), settings);
      EXPECT_EQ(Unfinished(world), std::set<std::string>()) << "left beside it";
    }
    EXPECT_EQ(fs::read_symlink(world.network() / (AsciiLowerCased(name) + "@localhost")),
              dir / "Maildir");
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(cut_short, 0);
  // The players file names each once.
  const std::string players = ReadWholeFile(world.network() / "players");
  for (int run = 0; run < runs; ++run) {
    const std::string line = "P" + std::to_string(run) + " = p" + std::to_string(run) + "@";
    EXPECT_EQ(players.find(line), players.rfind(line)) << line;
    EXPECT_NE(players.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace drex_host
