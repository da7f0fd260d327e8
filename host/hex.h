#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes as lower-case hex digits, two a byte, and back: how the host keeps a player's name (any
// bytes of code page 437) on a line of a file of its own.
namespace drex_host {

std::string HexOf(std::string_view bytes);
// The bytes, or nothing for text that is not pairs of lower-case hex digits.
std::optional<std::string> BytesOfHex(std::string_view hex);

}  // namespace drex_host
