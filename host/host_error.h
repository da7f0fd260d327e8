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

// A path as a message shows it: whole, every byte outside printable ASCII as \xNN. The name of a
// message file is chosen by whoever delivered it, so it reaches the terminal only this way.
std::string ShownPath(const std::filesystem::path& path);

// "<what> <path>: <strerror(error)>" as a HostError, the path shown by ShownPath.
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 int error);

}  // namespace drex_host
