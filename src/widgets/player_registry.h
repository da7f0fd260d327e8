#pragma once

#include <string>
#include <string_view>

// The registry of players kept in the configuration file, shown in a list window over the board
// screen so that the starter of a mail game can pick each opponent, and add, rename or delete
// players there; every change is written to the file at once.

// Shows the registry with `prompt` under the list and lets the user pick a player for slot
// playerNo (1..4). Returns the first 25 characters of the entry chosen with Enter (25 spaces
// for a blank row), or "" after Escape. Either way slot playerNo's `answered` becomes "Y" and
// the board screen saved on page 1 is back on page 0.
std::string SelectPlayer(std::string_view prompt, int playerNo);
