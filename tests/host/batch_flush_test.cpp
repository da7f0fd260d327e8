// What drex-host writes reaches the disk before it is put in place: every file written into a
// hidden batch directory, and that directory, are flushed before the rename that commits the
// batch, and the outbox after it; a message delivered into a Maildir and a file of the host's own
// are flushed before their rename, and their directory after it. Seen in a trace of drex-host's
// own system calls (strace), so a power loss at any moment finds either the old state or the
// whole new one.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/installation.h"
#include "host_test_support.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::HostWorld;

// One traced call, in the order strace saw it: its name and the paths it names (a descriptor's
// path as `strace -y` gives it in <...>; a path through /proc/self/fd/N, as the host delivers
// into an inbox it opened once, with N's path put in).
struct Call {
  std::string name;
  std::vector<std::string> paths;
};

std::vector<Call> ReadTrace(const std::string& log) {
  static const std::regex call(R"(^(?:\[pid +)?([0-9]+)\]? +(\w+)\((.*)$)");
  static const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
  static const std::regex described(R"(<([^<>]*)>)");
  static const std::regex opened(R"(\) = ([0-9]+)<([^<>]*)>$)");
  static const std::regex through_fd(R"(^/proc/self/fd/([0-9]+)(/.*)?$)");
  std::map<std::string, std::string> descriptors;  // "pid fd" -> the path it was opened on
  std::vector<Call> calls;
  std::istringstream lines(log);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, match, call)) continue;
    const std::string pid = match[1];
    Call traced{match[2], {}};
    const std::string args = match[3];
    // A failed call did nothing.
    if (args.find(") = -1") != std::string::npos) continue;
    const std::regex& form =
        traced.name == "fsync" || traced.name == "fdatasync" ? described : quoted;
    for (std::sregex_iterator it(args.begin(), args.end(), form), end; it != end; ++it) {
      std::string path = (*it)[1];
      std::smatch fd;
      if (std::regex_match(path, fd, through_fd)) {
        const auto known = descriptors.find(pid + " " + fd[1].str());
        if (known != descriptors.end()) path = known->second + fd[2].str();
      }
      traced.paths.push_back(path);
    }
    std::smatch result;
    if (traced.name.starts_with("open") && std::regex_search(args, result, opened)) {
      descriptors[pid + " " + result[1].str()] = result[2];
    }
    calls.push_back(traced);
  }
  return calls;
}

// The calls of `drex-host new` in ANN's installation of a game of two through the network
// folder: the batch of the first turn, its delivery into BOB's inbox, the host's own files.
std::vector<Call> TraceOfNewGame(HostWorld& world) {
  const fs::path trace = world.root() / "trace.log";
  const std::vector<std::string> command = {
      "/usr/bin/strace",
      "-f",
      "-y",
      "-qq",
      "-o",
      trace.string(),
      "-e",
      "trace=openat,open,creat,fsync,fdatasync,rename,renameat,renameat2",
      test_support::HostBinary().string(),
      "new",
      world.Dir("ANN").string(),
      "--keys",
      world.KeyFile(host_test::kNewGameOfTwo).string(),
      "--clock",
      test_support::kHostClock};
  test_support::RunLimits limits;
  limits.timeout_seconds = 280;
  // The leak checker of a sanitizer build cannot run under ptrace; every other run of the host
  // has it.
  const auto run = test_support::RunCommand(command,
                                            {{"PATH", "/usr/bin:/bin"},
                                             {"HOME", (world.root() / "home").string()},
                                             {"ASAN_OPTIONS", "detect_leaks=0"}},
                                            world.root(), limits);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(HostWorld::MessagesIn(world.Inbox("BOB"), "new").size(), 1u);
  return ReadTrace(test_support::ReadWholeFile(trace));
}

// Whether a call after calls[i] flushes `path`.
bool FlushedAfter(const std::vector<Call>& calls, std::size_t i, const std::string& path) {
  for (std::size_t k = i + 1; k < calls.size(); ++k) {
    if (calls[k].name == "fsync" && !calls[k].paths.empty() && calls[k].paths[0] == path) {
      return true;
    }
  }
  return false;
}

TEST(BatchFlushTest, EveryFileOfABatchIsFlushedBeforeItsRename) {
  HostWorld world;
  ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(world));
  const std::vector<Call> calls = TraceOfNewGame(world);
  ASSERT_FALSE(testing::Test::HasFailure());

  const std::string outbox = fs::weakly_canonical(world.Dir("ANN") / "outbox").string();
  std::set<std::string> flushed;
  std::map<std::string, std::set<std::string>> written;  // batch directory -> its files
  int commits = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.name == "fsync" || call.name == "fdatasync") {
      for (const std::string& path : call.paths) flushed.insert(path);
      continue;
    }
    if (call.name.starts_with("open") || call.name == "creat") {
      // A file made inside a hidden batch directory of the outbox.
      if (!call.paths.empty() && call.paths[0].starts_with(outbox + "/.")) {
        const fs::path batch = fs::path(call.paths[0]).parent_path();
        if (batch.parent_path() == outbox) written[batch.string()].insert(call.paths[0]);
      }
      continue;
    }
    // A rename of a hidden batch directory into the outbox commits it.
    if (call.paths.size() < 2 || !call.paths[0].starts_with(outbox + "/.")) continue;
    if (fs::path(call.paths[0]).parent_path() != outbox) continue;
    ++commits;
    const std::string& batch = call.paths[0];
    SCOPED_TRACE(batch);
    EXPECT_FALSE(written[batch].empty()) << "no file written into the batch";
    for (const std::string& file : written[batch]) {
      EXPECT_TRUE(flushed.count(file)) << file << " not flushed before the rename";
    }
    EXPECT_TRUE(flushed.count(batch)) << "the batch directory not flushed before the rename";
    EXPECT_TRUE(FlushedAfter(calls, i, outbox)) << "the outbox not flushed after the rename";
  }
  EXPECT_EQ(commits, 1);
}

// A message delivered into a Maildir (from tmp/ into new/) and a file of the host's own put in
// place by a rename (books, history, settings) are flushed before the rename, and the directory
// they land in after it. Only the game's incoming record goes unflushed: the run rewrites it.
TEST(BatchFlushTest, EveryFileRenamedIntoPlaceIsFlushedFirst) {
  HostWorld world;
  ASSERT_NO_FATAL_FAILURE(host_test::SetUpGameOfTwo(world));
  const std::vector<Call> calls = TraceOfNewGame(world);
  ASSERT_FALSE(testing::Test::HasFailure());

  const std::string incoming =
      fs::weakly_canonical(Installation::Open(world.Dir("ANN")).incomingFile()).string();
  std::set<std::string> flushed;
  int deliveries = 0;
  int own_files = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.name == "fsync" || call.name == "fdatasync") {
      for (const std::string& path : call.paths) flushed.insert(path);
      continue;
    }
    if (!call.name.starts_with("rename") || call.paths.size() < 2) continue;
    const fs::path from(call.paths[0]);
    const fs::path to(call.paths[1]);
    const std::string name = from.filename().string();
    const bool delivery = from.parent_path().filename() == "tmp" &&
                          to.parent_path().filename() == "new" &&
                          from.parent_path().parent_path() == to.parent_path().parent_path();
    const bool own_file = name.starts_with(".") && name.ends_with(".new") &&
                          from.parent_path() == to.parent_path() && to.string() != incoming;
    if (!delivery && !own_file) continue;
    SCOPED_TRACE(call.paths[0] + " -> " + call.paths[1]);
    if (delivery) ++deliveries;
    if (own_file) ++own_files;
    // A flush names its file as the kernel resolved it (an inbox may be a link to a Maildir).
    EXPECT_TRUE(flushed.count(fs::weakly_canonical(from).string()))
        << "not flushed before the rename";
    EXPECT_TRUE(FlushedAfter(calls, i, fs::weakly_canonical(to.parent_path()).string()))
        << "its directory not flushed after the rename";
  }
  EXPECT_EQ(deliveries, 1);
  EXPECT_GT(own_files, 0);
}

}  // namespace
}  // namespace drex_host
