#pragma once

// Installations of the host stand-in for tests, all in one temporary directory with one
// shared network folder, and drex-host run as a program on them:
//
//   test_support::HostWorld world;
//   world.Init("ANN");                       // <tmp>/ann, registered in <tmp>/net
//   world.Init("BOB");
//   world.Host({"config", world.Dir("ANN").string(), "--add-player", "BOB"});
//   const auto run = world.Run("BOB", "key Enter\n...");   // drex-host run, headless
//
// The game is the build's (drex-host finds it beside itself); headless runs start their
// virtual clock at kHostClock, so each new game's identifier begins "14.03.07." and its date
// is "21-12-26".

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_game.h"
#include "support/temp_drive.h"

namespace test_support {

inline constexpr const char* kHostClock = "2026-12-21 14:03:07";

inline std::filesystem::path HostBinary() {
  return std::filesystem::path(DROPLINE_BUILD_DIR) / "drex-host";
}

// The independent reader of a Maildir (Python's mailbox and email modules).
inline std::filesystem::path MaildirReaderScript() {
  return std::filesystem::path(DROPLINE_SOURCE_DIR) / "tests" / "host" / "read-maildir.py";
}

class HostWorld {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path network() const { return root() / "net"; }
  // The installation of the player NAME: <tmp>/<name in lower case>.
  std::filesystem::path Dir(const std::string& name) const {
    std::string lower;
    for (const char c : name)
      lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return root() / lower;
  }
  std::filesystem::path Inbox(const std::string& name) const { return Dir(name) / "Maildir"; }

  // drex-host with these arguments, in the world's directory, with PATH (extra directories
  // first), HOME and the given variables; bounded in time so a hang fails the test.
  CommandRun Host(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& extra_env = {},
                  const std::string& extra_path = "") const {
    std::vector<std::string> command = {HostBinary().string()};
    command.insert(command.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = {
        {"PATH", (extra_path.empty() ? "" : extra_path + ":") + "/usr/bin:/bin"},
        {"HOME", (root() / "home").string()},
    };
    for (const auto& [name, value] : extra_env) env[name] = value;
    RunLimits limits;
    // A whole game of four under the sanitizers takes about a minute.
    limits.timeout_seconds = 280;
    return RunCommand(command, env, root(), limits);
  }

  // init for the player, registered in the network folder; the run's result.
  CommandRun Init(const std::string& name, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args = {"init", Dir(name).string(), "--user",
                                     name,   "--network",        network().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Host(args);
  }

  // A key script in a file of the world's directory (numbered, so each run keeps its own).
  std::filesystem::path KeyFile(const std::string& keys) {
    const std::filesystem::path file = root() / ("keys-" + std::to_string(++key_files_) + ".txt");
    WriteWholeFile(file, keys);
    return file;
  }

  // drex-host run / new for the player, headless with these keys and the fixed clock.
  CommandRun Run(const std::string& name, const std::string& keys) {
    return Host(
        {"run", Dir(name).string(), "--keys", KeyFile(keys).string(), "--clock", kHostClock});
  }
  CommandRun New(const std::string& name, const std::string& keys,
                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        "new", Dir(name).string(), "--keys", KeyFile(keys).string(), "--clock", kHostClock};
    args.insert(args.end(), extra.begin(), extra.end());
    return Host(args);
  }

  // The message files of one folder ("new" or "cur") of a Maildir, by name.
  static std::vector<std::filesystem::path> MessagesIn(const std::filesystem::path& maildir,
                                                       const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(maildir / folder, error), end; !error && it != end;
         it.increment(error)) {
      files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  TempDir dir_;
  int key_files_ = 0;
};

// What the independent reader makes of every message of the Maildir.
inline CommandRun ReadMaildir(const std::filesystem::path& maildir) {
  return RunCommand({"/usr/bin/python3", MaildirReaderScript().string(), maildir.string()},
                    {{"PATH", "/usr/bin:/bin"}}, std::filesystem::temp_directory_path());
}

}  // namespace test_support
