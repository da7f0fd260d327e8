#include "board/board_screen.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "rules/game_state.h"

std::unique_ptr<ImageArray> GlyphSet;

namespace {

// The four pictures that make up the board screen, drawn top to bottom into kScreenBands.
constexpr std::array<const char*, 4> kBoardFiles = {"BOARD.001", "BOARD.002", "BOARD.003",
                                                    "BOARD.004"};

// The words of the glyph set last released, kept for the next SetUpScreen, which clears them:
// filling a new array with zeros word by word costs more than loading the set into it.
std::unique_ptr<ImageArray>& SpareGlyphSet() {
  static std::unique_ptr<ImageArray> spare;
  return spare;
}

}  // namespace

ImageArray& ZeroedPictureArray() {
  static ImageArray picture(kPictureArrayWords);
  std::memset(picture.words.data(), 0, picture.words.size() * sizeof picture.words[0]);
  picture.source_path.clear();
  return picture;
}

void SetUpScreen() {
  SetGraphicsMode();
  ImageArray& picture = ZeroedPictureArray();
  for (std::size_t i = 0; i < kBoardFiles.size(); ++i) {
    LoadImageFile(CommandLineText + kBoardFiles[i], picture);
    PutImage(0, kScreenBands[i].top, picture, 0);
  }
  // A glyph set of kGlyphSetWords words, all 0, as a new one would be.
  std::unique_ptr<ImageArray> glyphs = std::move(SpareGlyphSet());
  if (glyphs) {
    glyphs->words.resize(kGlyphSetWords);
    std::memset(glyphs->words.data(), 0, glyphs->words.size() * sizeof glyphs->words[0]);
    glyphs->source_path.clear();
  } else {
    glyphs = std::make_unique<ImageArray>(kGlyphSetWords);
  }
  GlyphSet = std::move(glyphs);
  LoadImageFile("\\DREX\\CHARS.SET", *GlyphSet);
  CopyPage(0, 1);
}

void ReleaseGlyphSet() {
  if (GlyphSet) SpareGlyphSet() = std::move(GlyphSet);
}

void ResetBoardState() {
  ReleaseGlyphSet();
}

void EndProgram() {
  ClearScreen();
  RecordFile::CloseAll();
  throw ProgramExit{0};
}

void DrawGlyphText(std::string_view text, int x, int y) {
  if (!GlyphSet) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch < 'A' || ch > 'Z') continue;
    const int k = ch - 64;
    const std::size_t first_word = static_cast<std::size_t>(kGlyphStrideWords) * (k - 1);
    const int glyph_x = x + kGlyphAdvance * static_cast<int>(i);
    const int glyph_width = GlyphSet->words[first_word];
    // A long name runs off the right edge of the panel: a glyph that would cross the edge of
    // the screen is left out, the letters before it stay.
    if (glyph_x + glyph_width > platform::kScreenWidth) continue;
    PutImage(glyph_x, y, *GlyphSet, first_word);
  }
}

void FillCell(int row, int column, int colour) {
  const auto [x, y] = CellCentre(row, column);
  FloodFill(x, y, colour, kHoleBorderColour);
}
