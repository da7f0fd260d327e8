#include "host/host_error.h"

#include <cstring>

namespace drex_host {

void ThrowFileError(std::string_view what, const std::filesystem::path& path, int error) {
  throw HostError(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace drex_host
