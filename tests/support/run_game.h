#pragma once

// Runs the real game binary headless, as a user's script would:
//
//   test_support::PlayDirectory play;
//   const auto run = test_support::RunGame(play.path(), "key Enter\n...", {});
//   EXPECT_EQ(run.status, 0);
//
// The key script is written to a file and passed as DROPLINE_KEYS; the play directory is the
// working directory and the DOS drive. DROPLINE_SOUND_LOG goes to a file whose text comes back
// in `sound_log`; standard error comes back in `stderr_text`.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_drive.h"

namespace test_support {

struct GameRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string stderr_text;
  std::string sound_log;
};

inline std::filesystem::path GameBinary() {
  return std::filesystem::path(DROPLINE_BUILD_DIR) / "dropline";
}

inline GameRun RunGame(const std::filesystem::path& play_dir, const std::string& script,
                       const std::map<std::string, std::string>& extra_env,
                       const std::vector<std::string>& args = {}) {
  TempDir work;
  const std::filesystem::path keys = work.path() / "keys.txt";
  const std::filesystem::path sound = work.path() / "sound.log";
  const std::filesystem::path errors = work.path() / "stderr.txt";
  WriteWholeFile(keys, script);

  std::map<std::string, std::string> env = {
      {"DROPLINE_DRIVE", play_dir.string()},
      {"DROPLINE_KEYS", keys.string()},
      {"DROPLINE_SOUND_LOG", sound.string()},
      {"PATH", "/usr/bin:/bin"},
  };
  for (const auto& [name, value] : extra_env) env[name] = value;
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string binary = GameBinary().string();
  std::vector<std::string> arg_strings = {binary};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  GameRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(play_dir.c_str()) != 0) ::_exit(126);
    FILE* err = std::freopen(errors.c_str(), "w", stderr);
    if (err == nullptr) ::_exit(126);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.stderr_text = ReadWholeFile(errors);
  run.sound_log = ReadWholeFile(sound);
  return run;
}

}  // namespace test_support
