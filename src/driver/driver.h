#pragma once

#include <string>

// The program's entry.

// The command-line text as a DOS command tail gives it: the arguments joined by single spaces,
// leading blanks removed, letters a-z in capitals.
std::string CommandLineTextFrom(int argc, const char* const argv[]);

// Creates the shared state, gives F1 the text of --help, sets up the board screen and goes over
// to local play (empty command-line text) or mail play. Never returns.
[[noreturn]] void StartUp(const std::string& commandLine);
