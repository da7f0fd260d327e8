#pragma once

#include <string>

// What `dropline --help` and `dropline --version` print; the usage, the first lines of the help,
// also follows a refused argument on standard error.
std::string UsageText();
std::string HelpText();
std::string VersionText();
