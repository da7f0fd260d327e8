/*
 * Finds the game and its data files and runs the game as a child process on an installation's
 * drive. RunGameOn calls RequireDisplayFor first, then builds the child's environment and
 * arguments while still in the parent, forks, and waits. Between fork and execve the child only
 * sets its directory, file mask and lock descriptor. A failed search or start reaches the caller
 * as a HostError, while the end of a started game comes back as a GameExit.
 */
#include "host/game_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/host_error.h"
#include "host/host_files.h"

extern char** environ;

#ifndef DROPLINE_DATA_FROM_BIN
// Taken from the directory of the game's executable. An absolute path works as well, because
// joining one to a directory drops the directory.
#define DROPLINE_DATA_FROM_BIN "../share/dropline/data"
#endif

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kGameName = "dropline";

// With an error code passed in, a path that is missing or cannot be examined counts as not
// executable instead of throwing.
bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The environment of this program with these variables set to these values.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : set) {
      // The "=" belongs to the comparison, so setting DROPLINE_KEYS replaces "DROPLINE_KEYS=a" but
      // keeps "DROPLINE_KEYS2=a".
      replaced = replaced || text.substr(0, name.size() + 1) == name + "=";
    }
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

std::string GameExit::Describe() const {
  return signal != 0 ? "signal " + std::to_string(signal) : "status " + std::to_string(status);
}

fs::path FindGame(const std::optional<fs::path>& named) {
  if (named) {
    if (!IsExecutableFile(*named)) throw HostError("Not an executable game: " + named->string());
    // Made absolute because the child changes to the drive before execve, where a relative path
    // would lead elsewhere.
    return fs::absolute(*named);
  }
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutableFile(self.parent_path() / kGameName)) {
    return self.parent_path() / kGameName;
  }
  if (const std::optional<fs::path> found = FindOnPath(kGameName)) return fs::absolute(*found);
  throw HostError(
      "The game (dropline) is neither beside drex-host nor on the PATH: name it with --game");
}

fs::path FindGameData(const fs::path& game) {
  std::error_code error;
  // Links are resolved first, so a game reached through a link is searched beside its real file.
  // With the default above, /usr/bin/dropline gives /usr/share/dropline/data as the second
  // candidate.
  const fs::path directory = fs::canonical(game, error).parent_path();
  for (const fs::path& candidate :
       {directory / "play", (directory / DROPLINE_DATA_FROM_BIN).lexically_normal()}) {
    if (fs::is_regular_file(candidate / "BOARD.001", error)) return candidate;
  }
  throw HostError("No game data (BOARD.001) beside the game " + game.string() +
                  ": name the directory with --data");
}

namespace {

// A variable set to the empty string counts as not set.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

void RequireDisplayFor(const GameRunOptions& options) {
  // A game in a window needs a display; without one it could only fail, and the turn would seem
  // abandoned. A video driver named for SDL is the caller's own choice.
  const bool headless = options.keys || IsSet("DROPLINE_KEYS");
  if (!headless && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER")) {
    throw HostError(
        "No display for the game's window (DISPLAY and WAYLAND_DISPLAY are not set): give "
        "--keys FILE to run the game headless");
  }
}

GameExit RunGameOn(const Installation& installation, const GameRunOptions& options) {
  RequireDisplayFor(options);
  std::vector<std::pair<std::string, std::string>> set = {
      {"DROPLINE_DRIVE", installation.drive().string()}};
  if (options.keys) set.emplace_back("DROPLINE_KEYS", fs::absolute(*options.keys).string());
  if (options.clock) set.emplace_back("DROPLINE_CLOCK", *options.clock);
  std::vector<std::string> env = EnvironmentWith(set);
  std::vector<char*> envp;
  // These pointers refer to the strings' own buffers, so env must stay unchanged until the fork.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = options.game.string();
  std::string argument = kPicturesArgument;
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  const std::string drive = installation.drive().string();

  const pid_t pid = ::fork();
  if (pid < 0) ThrowFileError("Cannot start", options.game, errno);
  if (pid == 0) {
    if (::chdir(drive.c_str()) != 0) ::_exit(126);
    // What the game writes on its drive is the installation's, its user's alone.
    ::umask(077);
    // Clears close-on-exec in the child alone, so the lock's descriptor survives execve and the
    // game shares the lock.
    if (options.lockFd >= 0 && ::fcntl(options.lockFd, F_SETFD, 0) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) ThrowFileError("Cannot wait for", options.game, errno);
  }
  GameExit exit;
  if (WIFEXITED(wstatus)) exit.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) exit.signal = WTERMSIG(wstatus);
  // The child uses 127 for a failed execve; 126, for a failed step before it, is returned as an
  // ordinary status.
  if (exit.status == 127) throw HostError("Cannot run the game " + options.game.string());
  return exit;
}

}  // namespace drex_host
