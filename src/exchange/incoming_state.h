#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/message_text.h"

// What a mail run learns from the incoming game: the fields of its message text and the values
// taken from them.

// The fields of the incoming game message text: field k at index k (1..1000). Index 0 is never
// written; fields after the last one read as empty.
extern std::vector<std::string> MessageLines;
extern int MessageLineCount;

// Field k, or "" for any k outside 1..1000: a section that addresses fields beyond the end of
// the text reads them as empty.
std::string_view MessageLine(int k);

// What this run is for: "P" the local user moves, "M" a move is shown, "R" a result is shown.
extern std::string ModeLetter;
// Fields 3 and 4 of the incoming text, carried into the next text unchanged.
extern std::string GameDate;
extern std::string GameIdentIn;

// MessageLines with indices 0..1000, all empty, a count of 0, the mode letter, date and
// identifier empty, and the incoming record all spaces: the start-up values.
void ResetIncomingState();
