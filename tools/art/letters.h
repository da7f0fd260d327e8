#pragma once

#include <array>
#include <string_view>

#include "canvas.h"

// The capital letters A-Z as 5 x 6 pixel shapes: the name glyphs of the player panel and the
// blocks of the title lettering.
namespace art {

inline constexpr int kLetterWidth = 5;
inline constexpr int kLetterHeight = 6;

// One letter: kLetterHeight rows of kLetterWidth characters, '#' for a set pixel.
using LetterShape = std::array<std::string_view, kLetterHeight>;

// The shape of a capital letter 'A'..'Z'.
const LetterShape& Letter(char capital);

// Draws the set pixels of a letter with its top-left corner at (x, y), each pixel as a
// block_width x block_height cell painted by `paint`(cell_x, cell_y) -- the caller decides how
// a block looks.
template <typename PaintBlock>
void ForEachLetterBlock(char capital, PaintBlock paint) {
  const LetterShape& shape = Letter(capital);
  for (int row = 0; row < kLetterHeight; ++row) {
    for (int column = 0; column < kLetterWidth; ++column) {
      if (shape[row][column] == '#') paint(column, row);
    }
  }
}

// Small capitals (other characters leave a gap), 6 pixels apart, in one colour.
void DrawSmallText(Canvas& canvas, std::string_view text, int x, int y, int colour);

}  // namespace art
