#pragma once

#include <string>

// What `dropline --help` and `dropline --version` print.
std::string HelpText();
std::string VersionText();
