#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace drex_host {

// A fault that ends the command. The message says what failed and names the file; main prints
// it after "drex-host: " and exits with kExitError.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "<what> <path>: <strerror(error)>" as a HostError.
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 int error);

}  // namespace drex_host
