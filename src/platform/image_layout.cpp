#include "platform/image_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/errors.h"

namespace platform {
namespace {

constexpr int kPlaneCount = 4;  // blue, green, red, intensity: bit k of the colour is plane k
constexpr std::size_t kSizeWordsBytes = 4;
constexpr std::size_t kLengthOffset = 5;  // header: magic, segment (1..2), offset (3..4), length

[[noreturn]] void IllegalFunctionCall() {
  throw FatalError{"Illegal function call", ""};
}

std::size_t PlaneRowBytes(int width) {
  return (static_cast<std::size_t>(width) + 7) / 8;
}

void PutLe16(std::vector<std::uint8_t>& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

unsigned GetLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (static_cast<unsigned>(bytes[at + 1]) << 8);
}

}  // namespace

std::size_t ImageByteSize(int width, int height) {
  if (width < 0 || height < 0) IllegalFunctionCall();
  return kSizeWordsBytes + kPlaneCount * static_cast<std::size_t>(height) * PlaneRowBytes(width);
}

std::vector<std::uint8_t> EncodeImage(const Picture& picture) {
  constexpr int kMaxSide = 0xFFFF;
  if (picture.width < 0 || picture.height < 0 || picture.width > kMaxSide ||
      picture.height > kMaxSide ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    IllegalFunctionCall();
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ImageByteSize(picture.width, picture.height));
  PutLe16(bytes, static_cast<unsigned>(picture.width));
  PutLe16(bytes, static_cast<unsigned>(picture.height));
  const std::size_t row_bytes = PlaneRowBytes(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      const std::size_t plane_start = bytes.size();
      bytes.resize(plane_start + row_bytes, 0);
      for (int x = 0; x < picture.width; ++x) {
        if ((picture.At(x, y) >> plane) & 1) {
          bytes[plane_start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return bytes;
}

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::size_t first_byte) {
  if (first_byte > bytes.size() || bytes.size() - first_byte < kSizeWordsBytes) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(GetLe16(bytes, first_byte));
  picture.height = static_cast<int>(GetLe16(bytes, first_byte + 2));
  if (bytes.size() - first_byte < ImageByteSize(picture.width, picture.height)) {
    return std::nullopt;
  }
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
  const std::size_t row_bytes = PlaneRowBytes(picture.width);
  std::size_t at = first_byte + kSizeWordsBytes;
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      const auto bit = static_cast<std::uint8_t>(1 << plane);
      // A byte at a time, the leftmost pixel in its top bit; a byte of 0 sets nothing, and
      // pictures are mostly that, which makes loading the board pictures several times faster.
      for (int x0 = 0; x0 < picture.width; x0 += 8) {
        const std::uint8_t byte = bytes[at + static_cast<std::size_t>(x0 / 8)];
        if (byte == 0) continue;
        const int pixels = std::min(8, picture.width - x0);
        for (int k = 0; k < pixels; ++k) {
          if (byte & (0x80 >> k)) row[x0 + k] |= bit;
        }
      }
      at += row_bytes;
    }
  }
  return picture;
}

void EncodeImageWords(std::span<const std::uint8_t> pixels, std::size_t first, std::size_t stride,
                      int width, int height, std::span<std::uint16_t> words) {
  words[0] = static_cast<std::uint16_t>(width);
  words[1] = static_cast<std::uint16_t>(height);
  const std::size_t row_bytes = PlaneRowBytes(width);
  std::size_t at = kSizeWordsBytes;  // the byte being written
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + first + static_cast<std::size_t>(y) * stride;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      for (std::size_t b = 0; b < row_bytes; ++b, ++at) {
        const int x0 = static_cast<int>(b * 8);
        const int count = std::min(8, width - x0);
        unsigned byte = 0;
        for (int k = 0; k < count; ++k) {
          if ((row[x0 + k] >> plane) & 1) byte |= 0x80u >> k;
        }
        std::uint16_t& word = words[at / 2];
        word = (at % 2 == 0) ? static_cast<std::uint16_t>((word & 0xFF00) | byte)
                             : static_cast<std::uint16_t>((word & 0x00FF) | (byte << 8));
      }
    }
  }
}

// For each byte of a plane, its eight pixels as eight bytes of 0 or 1 (the leftmost pixel, the
// byte's top bit, first in memory): a whole byte of a plane is laid into a row at once.
constexpr std::array<std::uint64_t, 256> kPlaneByteSpread = [] {
  std::array<std::uint64_t, 256> spread{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::array<std::uint8_t, 8> pixels{};
    for (unsigned k = 0; k < 8; ++k) pixels[k] = (byte >> (7 - k)) & 1;
    spread[byte] = std::bit_cast<std::uint64_t>(pixels);
  }
  return spread;
}();

void DecodeImageWords(std::span<const std::uint16_t> words, std::span<std::uint8_t> pixels,
                      std::size_t first, std::size_t stride) {
  const int width = words[0];
  const int height = words[1];
  const std::size_t row_bytes = PlaneRowBytes(width);
  const std::size_t whole_bytes = static_cast<std::size_t>(width) / 8;  // 8 pixels in the row
  std::size_t at = kSizeWordsBytes;                                     // the byte being read
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + first + static_cast<std::size_t>(y) * stride;
    std::fill(row, row + width, 0);
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      // As in DecodeImage: a byte of 0 sets nothing, and pictures are mostly that.
      for (std::size_t b = 0; b < row_bytes; ++b, ++at) {
        const auto byte = static_cast<std::uint8_t>(words[at / 2] >> (at % 2 == 0 ? 0 : 8));
        if (byte == 0) continue;
        std::uint8_t* group = row + b * 8;
        if (b < whole_bytes) {
          // Each of the eight bytes is 0 or 1, so the shift stays within its byte.
          std::uint64_t eight;
          std::memcpy(&eight, group, sizeof eight);
          eight |= kPlaneByteSpread[byte] << plane;
          std::memcpy(group, &eight, sizeof eight);
          continue;
        }
        const int count = width - static_cast<int>(b * 8);  // the row's last, partial byte
        for (int k = 0; k < count; ++k) {
          if (byte & (0x80 >> k)) group[k] |= static_cast<std::uint8_t>(1 << plane);
        }
      }
    }
  }
}

std::vector<std::uint8_t> MakeImageFile(std::span<const std::uint8_t> data) {
  if (data.size() > kMaxImageFileData) IllegalFunctionCall();
  // Segment and offset are not used when a file is loaded; they are written as 0.
  constexpr unsigned kSegment = 0;
  constexpr unsigned kOffset = 0;
  std::vector<std::uint8_t> file;
  file.reserve(kImageFileHeaderBytes + data.size());
  file.push_back(kImageFileMagic);
  PutLe16(file, kSegment);
  PutLe16(file, kOffset);
  PutLe16(file, static_cast<unsigned>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

ImageFileContents ParseImageFile(std::span<const std::uint8_t> file) {
  ImageFileContents contents;
  if (file.empty() || file[0] != kImageFileMagic) {
    contents.fault = ImageFileFault::kNotAnImageFile;
    return contents;
  }
  if (file.size() < kImageFileHeaderBytes) {
    contents.fault = ImageFileFault::kHeaderCutShort;
    return contents;
  }
  contents.announced_bytes = GetLe16(file, kLengthOffset);
  if (file.size() - kImageFileHeaderBytes < contents.announced_bytes) {
    contents.fault = ImageFileFault::kDataCutShort;
    return contents;
  }
  contents.data = file.subspan(kImageFileHeaderBytes, contents.announced_bytes);
  return contents;
}

std::vector<std::uint8_t> WordsToBytes(std::span<const std::uint16_t> words) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * 2);
  for (std::uint16_t word : words) {
    PutLe16(bytes, word);
  }
  return bytes;
}

// An odd last byte becomes the low byte of a last word whose high byte is 0.
std::vector<std::uint16_t> BytesToWords(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> words((bytes.size() + 1) / 2, 0);
  if constexpr (std::endian::native == std::endian::little) {
    // The machine keeps words as the file does: one copy (a lone last byte is a low half).
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      words[i / 2] |= static_cast<std::uint16_t>(bytes[i] << (i % 2 == 0 ? 0 : 8));
    }
  }
  return words;
}

}  // namespace platform
