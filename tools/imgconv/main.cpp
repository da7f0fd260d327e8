// dropline-imgconv to-png IMAGEFILE OUT.png [--word N]
// dropline-imgconv from-png IN.png IMAGEFILE
//
// Converts between the game's image files and 16-colour PNGs, so the pictures can be redrawn in
// a paint program. to-png writes the image that starts at word N of the file's data (0 when not
// given; the glyph file holds glyph k at word 50 (k - 1)); from-png writes a file holding one
// image. Errors name the file and end with a non-zero exit status.
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/png/png_file.h"
#include "platform/posix_file.h"

namespace {

using platform::kMaxImageFileData;

// The data of an image file: the bytes after the 7-byte header, as many as its length says.
std::vector<std::uint8_t> ImageFileData(const std::string& path) {
  const std::vector<std::uint8_t> file =
      platform::ReadRegularFile(path, path, platform::kImageFileHeaderBytes + kMaxImageFileData);
  const platform::ImageFileContents contents = platform::ParseImageFile(file);
  switch (contents.fault) {
    case platform::ImageFileFault::kNone:
      break;
    case platform::ImageFileFault::kNotAnImageFile:
      throw FatalError{"not an image file (the first byte is not 0xFD)", path};
    case platform::ImageFileFault::kHeaderCutShort:
      throw FatalError{"image file header cut short", path};
    case platform::ImageFileFault::kDataCutShort:
      throw FatalError{"image file shorter than its header says (" +
                           std::to_string(contents.announced_bytes) + " bytes of data)",
                       path};
  }
  return {contents.data.begin(), contents.data.end()};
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
