#pragma once

#include <string>
#include <string_view>

namespace drex_host {

// A player name given on the command line, as the game keeps names: in capitals (the game's
// registry stores what is typed in capitals, and names are compared exactly), 1 to 25
// printable ASCII characters without ":" (which would split a field of the game's message
// text). Anything else is a HostError naming the option.
std::string PlayerNameFromUser(std::string_view name, std::string_view option);

}  // namespace drex_host
