// dropline-imgconv to-png IMAGEFILE OUT.png [--word N]
// dropline-imgconv from-png IN.png IMAGEFILE
//
// Converts between the game's image files and 16-colour PNGs, so the pictures can be redrawn in
// a paint program. to-png writes the image that starts at word N of the file's data (0 when not
// given; the glyph file holds glyph k at word 50 (k - 1)); from-png writes a file holding one
// image. Errors name the file and end with a non-zero exit status.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dos_errors.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/png_file.h"

namespace {

constexpr std::size_t kMaxImageFileData = 0xFFFF;  // the header's length field has 16 bits

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) platform::ThrowDosError(errno != 0 ? errno : ENOENT, path, true, path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) platform::ThrowDosError(errno != 0 ? errno : EIO, path, true, path);
  return bytes;
}

// The data of an image file: the bytes after the 7-byte header, as many as its length says.
std::vector<std::uint8_t> ImageFileData(const std::string& path) {
  const std::vector<std::uint8_t> file = ReadWholeFile(path);
  if (file.empty() || file[0] != platform::kImageFileMagic) {
    throw FatalError{"not an image file (the first byte is not 0xFD)", path};
  }
  if (file.size() < platform::kImageFileHeaderBytes)
    throw FatalError{"image file header cut short", path};
  const std::size_t length = file[5] | (static_cast<std::size_t>(file[6]) << 8);
  if (file.size() - platform::kImageFileHeaderBytes < length) {
    throw FatalError{
        "image file shorter than its header says (" + std::to_string(length) + " bytes of data)",
        path};
  }
  const auto data_start =
      file.begin() + static_cast<std::ptrdiff_t>(platform::kImageFileHeaderBytes);
  return {data_start, data_start + static_cast<std::ptrdiff_t>(length)};
}

std::optional<std::size_t> ParseWord(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void ToPng(const std::string& image_path, const std::string& png_path, std::size_t word) {
  const std::vector<std::uint8_t> data = ImageFileData(image_path);
  const std::string where = "word " + std::to_string(word);
  // Sizes are checked before the doubling so that a huge word number cannot wrap around.
  if (word > data.size() / 2)
    throw FatalError{"no image at " + where + ": the data end before it", image_path};
  const std::optional<platform::Picture> picture = platform::DecodeImage(data, 2 * word);
  if (!picture)
    throw FatalError{"bad image at " + where + ": it runs past the end of the data", image_path};
  if (picture->width == 0 || picture->height == 0) {
    throw FatalError{"empty image (" + std::to_string(picture->width) + " x " +
                         std::to_string(picture->height) + ") at " + where,
                     image_path};
  }
  platform::WritePng(png_path, *picture);
}

void FromPng(const std::string& png_path, const std::string& image_path) {
  const platform::Picture picture = platform::ReadPng(png_path);
  const std::size_t size = platform::ImageByteSize(picture.width, picture.height);
  if (size > kMaxImageFileData) {
    throw FatalError{"picture of " + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels too large for an image file (" +
                         std::to_string(size) + " bytes, at most 65535)",
                     png_path};
  }
  platform::WriteFileAtomically(image_path,
                                platform::MakeImageFile(platform::EncodeImage(picture)));
}

int Usage() {
  std::fputs(
      "usage: dropline-imgconv to-png IMAGEFILE OUT.png [--word N]\n"
      "       dropline-imgconv from-png IN.png IMAGEFILE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 3 && args[0] == "to-png") {
      std::size_t word = 0;
      if (args.size() == 5 && args[3] == "--word") {
        const std::optional<std::size_t> parsed = ParseWord(args[4]);
        if (!parsed) {
          std::fprintf(stderr, "dropline-imgconv: --word needs a number of words, not \"%s\"\n",
                       args[4].c_str());
          return 2;
        }
        word = *parsed;
      } else if (args.size() != 3) {
        return Usage();
      }
      ToPng(args[1], args[2], word);
    } else if (args.size() == 3 && args[0] == "from-png") {
      FromPng(args[1], args[2]);
    } else {
      return Usage();
    }
  } catch (const FatalError& error) {
    std::fprintf(stderr, "dropline-imgconv: %s: %s\n", error.message.c_str(), error.path.c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dropline-imgconv: %s\n", error.what());
    return 1;
  }
  return 0;
}
