#pragma once

#include <span>
#include <string>

// The program's entry.

// The command-line text as a DOS command tail gives it: the arguments (those after the
// program's name) joined by single spaces, leading blanks removed, letters a-z in capitals.
std::string CommandLineTextFrom(std::span<const char* const> arguments);

// What the arguments ask for. Options stand first: -h or --help, -V or --version (the first of
// these decides), --mute. The first argument that does not start with "-" is the mail prefix,
// which never does: it and every argument after it make the command-line text. Any other
// argument starting with "-" before it is refused.
struct Arguments {
  enum class Ask { kPlay, kHelp, kVersion, kUsageError };
  Ask ask = Ask::kPlay;
  bool mute = false;        // --mute
  std::string commandLine;  // for kPlay: the command-line text, empty for local play
  std::string refused;      // for kUsageError: the argument that is no option
};
Arguments ReadArguments(int argc, const char* const argv[]);

// Creates the shared state, gives F1 the text of --help, mutes the tunes when asked, sets up the
// board screen and goes over to local play (empty command-line text) or mail play. Never
// returns.
[[noreturn]] void StartUp(const std::string& commandLine, bool muteTunes = false);
