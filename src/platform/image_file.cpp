#include <algorithm>
#include <map>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/posix_file.h"
#include "platform/screen.h"

namespace {

// A file read before, as it was then: its bytes and what the header said of them. A file is
// read on every load, but its header is parsed again only when its bytes changed, so the board
// and bubble pictures, loaded again for every game, are taken apart once per process.
struct ReadImageFile {
  std::vector<std::uint8_t> bytes;
  platform::ImageFileContents contents;
  std::vector<std::uint16_t> whole_words;  // the data's pairs of bytes as words
};

const ReadImageFile& Parsed(const std::filesystem::path& host_path,
                            std::vector<std::uint8_t> bytes) {
  static std::map<std::filesystem::path, ReadImageFile> files;
  ReadImageFile& file = files[host_path];
  if (file.bytes != bytes || file.bytes.empty()) {
    file.bytes = std::move(bytes);
    file.contents = platform::ParseImageFile(file.bytes);
    file.whole_words = platform::BytesToWords(
        file.contents.data.first(file.contents.data.size() - file.contents.data.size() % 2));
  }
  return file;
}

}  // namespace

// Bytes after the announced data (such as a trailing end-of-file mark) are ignored. Words of the
// array past the data keep what they held.
void LoadImageFile(const std::string& path, ImageArray& array) {
  // Nothing past the longest data a header can announce is ever used, so no more is read.
  constexpr std::size_t kMaxUsefulFileBytes =
      platform::kImageFileHeaderBytes + platform::kMaxImageFileData;
  const std::filesystem::path host_path = platform::ResolveDosPath(path);
  const ReadImageFile& file =
      Parsed(host_path, platform::ReadRegularFile(path, host_path, kMaxUsefulFileBytes));
  const platform::ImageFileContents& contents = file.contents;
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
  const std::span<const std::uint8_t> data = contents.data;
  if (data.size() > 2 * array.words.size()) throw FatalError{"Bad image file", shown_path};
  std::copy(file.whole_words.begin(), file.whole_words.end(), array.words.begin());
  // An odd last byte is the low half of its word; the high half keeps what it held.
  if (data.size() % 2 != 0) {
    std::uint16_t& word = array.words[file.whole_words.size()];
    word = static_cast<std::uint16_t>((word & 0xFF00) | data.back());
  }
  array.source_path = shown_path;
}
