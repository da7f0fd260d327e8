#pragma once

// Runs the real game binary headless, as a user's script would (and any other command with an
// environment of the test's choosing, RunCommand):
//
//   test_support::PlayDirectory play;
//   const auto run = test_support::RunGame(play.path(), "key Enter\n...", {});
//   EXPECT_EQ(run.status, 0);
//
// The key script is written to a file and passed as DROPLINE_KEYS (unless extra_env names
// another); the play directory is the working directory and the DOS drive. DROPLINE_SOUND_LOG
// and DROPLINE_TITLE_LOG go to files whose texts come back in `sound_log` and `title_log`;
// standard error comes back in `stderr_text`. RunLimits bound the child's memory and time, so that
// a fault fails the test instead of filling the machine or holding CI.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_drive.h"

namespace test_support {

// AddressSanitizer reserves terabytes of address space for its shadow memory, so no limit on
// the address space lets a sanitized binary start.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct GameRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string stderr_text;
  std::string sound_log;
  std::string title_log;
  bool timed_out = false;  // killed by the watchdog of RunLimits::timeout_seconds
};

// Bounds for one run; 0 is no bound.
struct RunLimits {
  // The child's address space (RLIMIT_AS), set before it starts the game. Not applied in a
  // build with AddressSanitizer (see kAddressSanitizer).
  std::size_t rlimit_as_bytes = 0;
  // A child still running after this many seconds is killed with SIGKILL.
  int timeout_seconds = 0;
  // The largest file the child may write (RLIMIT_FSIZE), set before it starts the game; a write
  // past it fails with EFBIG, as on a full disk (SIGXFSZ is ignored, so it does not kill the
  // child). It bounds every file the child writes: its standard output and error, the sound log.
  std::size_t file_size_bytes = 0;
};

// Waits for child `pid` to end and gives its exit status, or -1 when it did not exit normally.
// With timeout_seconds > 0 a child still running then is killed and `timed_out` set.
inline int WaitForExit(pid_t pid, int timeout_seconds, bool& timed_out) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  int wstatus = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &wstatus, timeout_seconds > 0 ? WNOHANG : 0);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0) {
      if (Clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        timed_out = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

inline std::filesystem::path GameBinary() {
  return std::filesystem::path(DROPLINE_BUILD_DIR) / "dropline";
}

// What a finished command left: its status (as WaitForExit gives it) and what it wrote.
struct CommandRun {
  int status = -1;
  std::string stdout_text;
  std::string stderr_text;
  bool timed_out = false;
};

// Strings for execve (argv or envp) and the null-ended array of pointers into them; made before
// the fork, so the child allocates nothing.
class ExecStrings {
 public:
  explicit ExecStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  // NAME=value for each entry of an environment.
  static ExecStrings Environment(const std::map<std::string, std::string>& env) {
    std::vector<std::string> strings;
    for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
    return ExecStrings(std::move(strings));
  }
  ExecStrings(const ExecStrings&) = delete;
  ExecStrings& operator=(const ExecStrings&) = delete;
  ExecStrings(ExecStrings&&) = default;

  char** data() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// Runs argv[0] (a path) with exactly the environment `env` in directory `cwd`, within the
// limits; standard input is /dev/null.
inline CommandRun RunCommand(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::filesystem::path& cwd, const RunLimits& limits = {}) {
  TempDir work;
  const std::filesystem::path out = work.path() / "stdout.txt";
  const std::filesystem::path errors = work.path() / "stderr.txt";
  ExecStrings envp = ExecStrings::Environment(env);
  ExecStrings argv(args);

  CommandRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) ::_exit(126);
    if (std::freopen(out.c_str(), "w", stdout) == nullptr) ::_exit(126);
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
    if (limits.rlimit_as_bytes > 0 && !kAddressSanitizer) {
      const rlimit limit{limits.rlimit_as_bytes, limits.rlimit_as_bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (limits.file_size_bytes > 0) {
      // An ignored signal stays ignored across execve.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{limits.file_size_bytes, limits.file_size_bytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execve(argv.data()[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0) run.status = WaitForExit(pid, limits.timeout_seconds, run.timed_out);
  run.stdout_text = ReadWholeFile(out);
  run.stderr_text = ReadWholeFile(errors);
  return run;
}

// Runs a program of the build with these arguments (no shell between); its exit status, with
// standard error in `error_text`.
inline int RunTool(const std::vector<std::string>& command, std::string& error_text) {
  const test_support::CommandRun run = test_support::RunCommand(
      command, {{"PATH", "/usr/bin:/bin"}}, std::filesystem::temp_directory_path());
  error_text = run.stderr_text;
  return run.status;
}

inline GameRun RunGame(const std::filesystem::path& play_dir, const std::string& script,
                       const std::map<std::string, std::string>& extra_env,
                       const std::vector<std::string>& args = {}, const RunLimits& limits = {}) {
  TempDir work;
  const std::filesystem::path keys = work.path() / "keys.txt";
  const std::filesystem::path sound = work.path() / "sound.log";
  const std::filesystem::path titles = work.path() / "title.log";
  WriteWholeFile(keys, script);

  std::map<std::string, std::string> env = {
      {"DROPLINE_DRIVE", play_dir.string()},
      {"DROPLINE_KEYS", keys.string()},
      {"DROPLINE_SOUND_LOG", sound.string()},
      {"DROPLINE_TITLE_LOG", titles.string()},
      {"PATH", "/usr/bin:/bin"},
  };
  for (const auto& [name, value] : extra_env) env[name] = value;
  std::vector<std::string> command = {GameBinary().string()};
  command.insert(command.end(), args.begin(), args.end());
  const CommandRun command_run = RunCommand(command, env, play_dir, limits);

  GameRun run;
  run.status = command_run.status;
  run.timed_out = command_run.timed_out;
  run.stderr_text = command_run.stderr_text;
  run.sound_log = ReadWholeFile(sound);
  run.title_log = ReadWholeFile(titles);
  return run;
}

// Opens the FIFO for writing once a game has opened it for reading; -1 when none has within
// `patience`.
inline int OpenWhenRead(const std::filesystem::path& fifo,
                        std::chrono::milliseconds patience = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

}  // namespace test_support
