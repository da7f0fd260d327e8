#pragma once

#include <string>
#include <vector>

// The fields of the incoming game message text: field k at index k (1..1000).
inline constexpr int kMessageLineLimit = 1000;
extern std::vector<std::string> MessageLines;
extern int MessageLineCount;
