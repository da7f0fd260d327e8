#pragma once

#include <string>
#include <vector>

// The commands of drex-host, each given its arguments after the command's name; each returns
// the exit status.
namespace drex_host {

// clang-format off
inline constexpr int kExitDone = 0;        // done
inline constexpr int kExitError = 1;       // a fault; the message says what and which file
inline constexpr int kExitUsage = 2;       // a command line this program does not understand
inline constexpr int kExitWaiting = 3;     // the game wrote nothing or abandoned the turn: it waits
inline constexpr int kExitNoTurn = 4;      // no turn waited in the inbox
// clang-format on

int InitCommand(const std::vector<std::string>& args);
int ConfigCommand(const std::vector<std::string>& args);
int NewCommand(const std::vector<std::string>& args);
int RunCommand(const std::vector<std::string>& args);
int SendCommand(const std::vector<std::string>& args);
int ResendCommand(const std::vector<std::string>& args);
int StatusCommand(const std::vector<std::string>& args);
int PlayCommand(const std::vector<std::string>& args);
int WatchCommand(const std::vector<std::string>& args);

// A command line that cannot be carried out: main prints it with a pointer to --help.
struct UsageError {
  std::string message;
};

}  // namespace drex_host
