#pragma once

#include <string>
#include <vector>

// The fields of the incoming game message text: field k at index k (1..1000).
inline constexpr int kMessageLineLimit = 1000;
extern std::vector<std::string> MessageLines;
extern int MessageLineCount;

// MessageLines with indices 0..1000, all empty, and a count of 0: the start-up values.
void ResetIncomingState();
