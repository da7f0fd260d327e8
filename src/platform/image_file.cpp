#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/posix_file.h"
#include "platform/screen.h"

namespace {

constexpr std::size_t kLengthOffset = 5;  // header: magic, segment (1..2), offset (3..4), length
constexpr std::size_t kMaxDataBytes = 0xFFFF;
// Nothing past the longest data a header can announce is ever used, so no more is read.
constexpr std::size_t kMaxUsefulFileBytes = platform::kImageFileHeaderBytes + kMaxDataBytes;

// The file's bytes, at most kMaxUsefulFileBytes of them.
std::vector<std::uint8_t> ReadFileStart(const std::string& dos_path,
                                        const std::filesystem::path& host_path) {
  platform::UniqueFd file(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) platform::ThrowDosError(errno, dos_path, true, host_path);
  std::vector<std::uint8_t> bytes(kMaxUsefulFileBytes);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      platform::ThrowDosError(errno, dos_path, true);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

// Bytes after the announced data (such as a trailing end-of-file mark) are ignored. Words of the
// array past the data keep what they held.
void LoadImageFile(const std::string& path, ImageArray& array) {
  const std::vector<std::uint8_t> file = ReadFileStart(path, platform::ResolveDosPath(path));
  if (file.empty() || file[0] != platform::kImageFileMagic) {
    throw FatalError{"Bad file mode", path};
  }
  if (file.size() < platform::kImageFileHeaderBytes) {
    throw FatalError{"Bad image file", path};
  }
  const std::size_t length = file[kLengthOffset] | (std::size_t{file[kLengthOffset + 1]} << 8);
  if (file.size() - platform::kImageFileHeaderBytes < length || length > 2 * array.words.size()) {
    throw FatalError{"Bad image file", path};
  }
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint16_t byte = file[platform::kImageFileHeaderBytes + i];
    std::uint16_t& word = array.words[i / 2];
    word = (i % 2 == 0) ? static_cast<std::uint16_t>((word & 0xFF00) | byte)
                        : static_cast<std::uint16_t>((word & 0x00FF) | (byte << 8));
  }
  array.source_path = path;
}
