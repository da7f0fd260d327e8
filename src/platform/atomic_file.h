#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Writes the bytes to a fresh file beside `path`, flushes it and renames it over `path`, so a
// failure leaves either the old file or none, never half a file. Failures throw FatalError with
// the DOS-style message and `path`.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace platform
