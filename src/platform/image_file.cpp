#include <span>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/posix_file.h"
#include "platform/screen.h"

// Bytes after the announced data (such as a trailing end-of-file mark) are ignored. Words of the
// array past the data keep what they held.
void LoadImageFile(const std::string& path, ImageArray& array) {
  // Nothing past the longest data a header can announce is ever used, so no more is read.
  constexpr std::size_t kMaxUsefulFileBytes =
      platform::kImageFileHeaderBytes + platform::kMaxImageFileData;
  const std::vector<std::uint8_t> file =
      platform::ReadRegularFile(path, platform::ResolveDosPath(path), kMaxUsefulFileBytes);
  const platform::ImageFileContents contents = platform::ParseImageFile(file);
  const std::string shown_path(platform::DosName(path));
  switch (contents.fault) {
    case platform::ImageFileFault::kNone:
      break;
    case platform::ImageFileFault::kNotAnImageFile:
      throw FatalError{"Bad file mode", shown_path};
    case platform::ImageFileFault::kHeaderCutShort:
    case platform::ImageFileFault::kDataCutShort:
      throw FatalError{"Bad image file", shown_path};
  }
  if (contents.data.size() > 2 * array.words.size()) throw FatalError{"Bad image file", shown_path};
  const std::span<const std::uint8_t> data = contents.data;
  const std::size_t whole_words = data.size() / 2;
  for (std::size_t i = 0; i < whole_words; ++i) {
    array.words[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  if (data.size() % 2 != 0) {  // an odd last byte sets only the low byte of its word
    std::uint16_t& word = array.words[whole_words];
    word = static_cast<std::uint16_t>((word & 0xFF00) | data.back());
  }
  array.source_path = shown_path;
}
