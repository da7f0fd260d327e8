/*
 * Trims a typed name, checks its length and then its bytes, and capitalises it last; the first
 * failed check throws.
 */
#include "host/player_names.h"

#include "config/config_file.h"
#include "host/host_error.h"
#include "platform/text.h"

namespace drex_host {

std::string PlayerNameFromUser(std::string_view name, std::string_view option) {
  const std::string trimmed = RightTrimmed(WithoutLeadingSpaces(name));
  const std::string what = std::string(option) + " \"" + std::string(name) + "\": ";
  // Tested after trimming, so a name of spaces alone is refused here, and outer spaces don't count
  // towards the width.
  if (trimmed.empty()) throw HostError(what + "a player name cannot be empty");
  if (trimmed.size() > kRecordName.width)
    throw HostError(what + "a player name has at most 25 characters");
  for (const char c : trimmed) {
    // Unsigned, so a UTF-8 byte such as 0xC3 compares as 195, not as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) throw HostError(what + "only printable ASCII characters");
    if (c == ':') throw HostError(what + "a player name cannot hold \":\"");
  }
  return AsciiUpperCased(trimmed);
}

}  // namespace drex_host
