// The glyph file: one small image per capital letter, 50 words apart, for writing names.
#include <algorithm>

#include "art.h"
#include "letters.h"

namespace art {

std::vector<std::uint8_t> GlyphSetData() {
  // Each glyph is 6 x 7 pixels: the letter and a blank column and row, so letters 6 pixels
  // apart and name lines 7 pixels apart never touch.
  constexpr int kGlyphWidth = kLetterWidth + 1;
  constexpr int kGlyphHeight = kLetterHeight + 1;
  constexpr std::size_t kGlyphBytes = 2 * kGlyphStrideWords;
  std::vector<std::uint8_t> data(26 * kGlyphBytes, 0);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    platform::Picture glyph{kGlyphWidth, kGlyphHeight,
                            std::vector<std::uint8_t>(kGlyphWidth * kGlyphHeight, kBlack)};
    ForEachLetterBlock(letter, [&](int column, int row) {
      glyph.pixels[static_cast<std::size_t>(row) * kGlyphWidth + column] = kWhite;
    });
    const std::vector<std::uint8_t> image = platform::EncodeImage(glyph);
    std::copy(image.begin(), image.end(),
              data.begin() + static_cast<std::ptrdiff_t>((letter - 'A') * kGlyphBytes));
  }
  return data;
}

}  // namespace art
