/*
 * Builds the text of file errors from the failed action, the escaped path and the system's wording
 * for the error number.
 */
#include "host/host_error.h"

#include <cstring>

#include "platform/shown_text.h"

namespace drex_host {

std::string ShownPath(const std::filesystem::path& path) {
  return platform::EscapedBytes(path.string());
}

void ThrowFileError(std::string_view what, const std::filesystem::path& path, int error) {
  throw HostError(std::string(what) + " " + ShownPath(path) + ": " + std::strerror(error));
}

}  // namespace drex_host
