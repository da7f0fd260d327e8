#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The planar image layout and the image-file form, as plain bytes. Shared by the screen
// services, the art generator and the image converter.
namespace platform {

// A picture as palette indices, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height entries, 0..15

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr std::uint8_t kImageFileMagic = 0xFD;
inline constexpr std::size_t kImageFileHeaderBytes = 7;
// The header's length field has 16 bits.
inline constexpr std::size_t kMaxImageFileData = 0xFFFF;

// Sizes, pictures and data that no image can have are refused with
// FatalError{"Illegal function call"}, as the machine refuses a bad argument.

// 4 + 4 * height * ceil(width / 8).
std::size_t ImageByteSize(int width, int height);

// The picture in the planar layout (width, height words, then the planes).
std::vector<std::uint8_t> EncodeImage(const Picture& picture);

// The image that starts at byte offset `first_byte` of `bytes`; nullopt when the bytes end
// before the image does.
std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::size_t first_byte = 0);

// An image file: the 7-byte header (0xFD, segment, offset, length, little-endian) and the data.
std::vector<std::uint8_t> MakeImageFile(std::span<const std::uint8_t> data);

// What the header of an image file says about the bytes that follow it.
enum class ImageFileFault {
  kNone,
  kNotAnImageFile,  // empty, or the first byte is not 0xFD
  kHeaderCutShort,  // fewer than 7 bytes
  kDataCutShort,    // fewer bytes after the header than its length announces
};
struct ImageFileContents {
  ImageFileFault fault = ImageFileFault::kNone;
  std::size_t announced_bytes = 0;     // the header's length field, once there is a header
  std::span<const std::uint8_t> data;  // the announced data; bytes after it are not part of it
};
// Reads the header of the file's bytes; `data` is set only when there is no fault.
ImageFileContents ParseImageFile(std::span<const std::uint8_t> file);

// The same layout straight between an image array's words (two bytes each, little-endian) and
// a page of pixels, with no picture or byte copy between: the screen's GET and PUT. The pixels
// of the image's rows lie in `pixels` from `first` on, `stride` apart; the caller has checked
// that they, and `ImageByteSize(width, height) / 2` words, are there.
void EncodeImageWords(std::span<const std::uint8_t> pixels, std::size_t first, std::size_t stride,
                      int width, int height, std::span<std::uint16_t> words);
// Width and height are the image's first two words.
void DecodeImageWords(std::span<const std::uint16_t> words, std::span<std::uint8_t> pixels,
                      std::size_t first, std::size_t stride);

// Words of an image array as bytes (little-endian) and back.
std::vector<std::uint8_t> WordsToBytes(std::span<const std::uint16_t> words);
std::vector<std::uint16_t> BytesToWords(std::span<const std::uint8_t> bytes);

}  // namespace platform
