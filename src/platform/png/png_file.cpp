#include "platform/png/png_file.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/posix_file.h"

namespace platform {
namespace {

constexpr int kPaletteSize = 16;
constexpr int kBitDepth = 8;
constexpr int kRgbaBytes = 4;
constexpr std::size_t kSignatureBytes = 8;
// Far beyond any EGA picture; keeps a hostile file from asking for gigabytes.
constexpr png_uint_32 kMaxPngSide = 4096;
// A PNG of that size compresses to far less than this; a longer file is not read further.
constexpr std::size_t kMaxPngFileBytes = std::size_t{64} << 20;
constexpr std::uint8_t kOpaque = 255;

// libpng reports errors through a callback that must not return; ours keeps the message and
// jumps back to the setjmp of the function that started the work. The functions holding a
// setjmp keep only trivially destructible locals, so the jump skips no destructor.
struct PngErrorText {
  char text[200] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {
  // Warnings (odd ancillary chunks and the like) do not change the pixels; keep quiet.
}

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Marks no palette entry transparent.
constexpr int kNoTransparency = -1;

// The picture as an 8-bit palette PNG of the 16 EGA colours, into `bytes`, with palette entry
// `transparent` fully transparent unless it is kNoTransparency. False (with libpng's message in
// `error`) when libpng fails.
bool EncodePalettePng(const Picture& picture, int transparent, std::vector<std::uint8_t>& bytes,
                      PngErrorText& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error.text, sizeof error.text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, AppendToBuffer, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), kBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i) {
    palette[i] = png_color{kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b};
  }
  png_set_PLTE(png, info, palette, kPaletteSize);
  // Opaque entries up to the transparent one; entries past the chunk's end count as opaque.
  png_byte alpha[kPaletteSize];
  if (transparent != kNoTransparency) {
    std::fill(alpha, alpha + transparent, kOpaque);
    alpha[transparent] = 0;
    png_set_tRNS(png, info, alpha, transparent + 1, nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // libpng's row type is not const, though writing only reads it.
    auto* row =
        const_cast<png_bytep>(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct RgbaImage {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<std::uint8_t> pixels;  // four bytes a pixel
};

// The bytes of a PNG file in memory, handed to libpng as it asks for them.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->at < length) png_error(png, "file cut short");
  std::memcpy(data, source->bytes.data() + source->at, length);
  source->at += length;
}

// Reads any PNG as 8-bit RGBA (palette, grey and 16-bit expanded by libpng).
bool DecodeToRgba(PngSource& source, RgbaImage& image, PngErrorText& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error.text, sizeof error.text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadFromSource);
  png_set_sig_bytes(png, kSignatureBytes);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, kOpaque, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * kRgbaBytes;
  if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");
  image.pixels.resize(row_bytes * image.height);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < image.height; ++y) {
      png_read_row(png, image.pixels.data() + y * row_bytes, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string HexColour(const std::uint8_t* rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return text;
}

std::string At(png_uint_32 x, png_uint_32 y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Checks the picture, encodes it and writes the file; see WritePng.
void WritePalettePng(const std::string& path, const Picture& picture, int transparent) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    throw FatalError{"picture of " + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels cannot be written",
                     path};
  }
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (picture.pixels[i] >= kPaletteSize) {
      const auto width = static_cast<std::size_t>(picture.width);
      throw FatalError{
          "palette number " + std::to_string(picture.pixels[i]) + " at " +
              At(static_cast<png_uint_32>(i % width), static_cast<png_uint_32>(i / width)) +
              " is not one of the 16 EGA colours",
          path};
    }
  }
  std::vector<std::uint8_t> bytes;
  PngErrorText error;
  if (!EncodePalettePng(picture, transparent, bytes, error)) {
    throw FatalError{std::string("cannot make a PNG (") + error.text + ")", path};
  }
  WriteFileAtomically(path, bytes);
}

}  // namespace

void WritePng(const std::string& path, const Picture& picture) {
  WritePalettePng(path, picture, kNoTransparency);
}

void WritePng(const std::string& path, const Picture& picture, int transparent) {
  if (transparent < 0 || transparent >= kPaletteSize) {
    throw FatalError{
        "palette number " + std::to_string(transparent) + " cannot be the transparent colour",
        path};
  }
  WritePalettePng(path, picture, transparent);
}

void WritePagePng(const std::string& path, const Page& page) {
  Picture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.pixels.assign(page.begin(), page.end());
  WritePng(path, picture);
}

Picture ReadPng(const std::string& path) {
  const std::vector<std::uint8_t> file = ReadRegularFile(path, path, kMaxPngFileBytes);
  if (file.size() < kSignatureBytes || png_sig_cmp(file.data(), 0, kSignatureBytes) != 0) {
    throw FatalError{"Not a PNG file", path};
  }
  PngSource source{file, kSignatureBytes};
  RgbaImage image;
  PngErrorText error;
  if (!DecodeToRgba(source, image, error)) {
    throw FatalError{std::string("Bad PNG file (") + error.text + ")", path};
  }

  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (png_uint_32 y = 0; y < image.height; ++y) {
    for (png_uint_32 x = 0; x < image.width; ++x) {
      const std::size_t index = static_cast<std::size_t>(y) * image.width + x;
      const std::uint8_t* rgba = image.pixels.data() + index * kRgbaBytes;
      if (rgba[3] != kOpaque) {
        throw FatalError{"colour " + HexColour(rgba) + " at " + At(x, y) +
                             " is not opaque (alpha " + std::to_string(rgba[3]) + ")",
                         path};
      }
      int colour = 0;
      while (colour < kPaletteSize &&
             !(kEgaPalette[colour].r == rgba[0] && kEgaPalette[colour].g == rgba[1] &&
               kEgaPalette[colour].b == rgba[2])) {
        ++colour;
      }
      if (colour == kPaletteSize) {
        throw FatalError{
            "colour " + HexColour(rgba) + " at " + At(x, y) + " is not one of the 16 EGA colours",
            path};
      }
      picture.pixels[index] = static_cast<std::uint8_t>(colour);
    }
  }
  return picture;
}

}  // namespace platform
