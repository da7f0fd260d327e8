#pragma once

#include <memory>
#include <string_view>

#include "board/board_geometry.h"
#include "platform/screen.h"

// The board screen: the four band pictures, the board positions the game draws at, the glyph
// set with which names are written, and the normal end of a run, which clears it.

inline constexpr int kGlyphSetWords = 10000;
inline constexpr int kGlyphStrideWords = 50;  // glyph k starts 50 words after glyph k-1
inline constexpr int kPictureArrayWords = 32767;

// A picture array of kPictureArrayWords words, all 0, for one picture or a run of pictures
// loaded into it one after another. The same array every time, zeroed on each call: loading a
// picture never has to allocate and clear fresh memory.
ImageArray& ZeroedPictureArray();

// The capital letters A..Z; null until SetUpScreen and after ReleaseGlyphSet.
extern std::unique_ptr<ImageArray> GlyphSet;

// Graphics mode, the four board pictures (command-line text + "BOARD.00n"), the glyph set from
// "\DREX\CHARS.SET", and a copy of the bare board on page 1.
void SetUpScreen();
void ReleaseGlyphSet();

// The start-up value of this subsystem's shared state: no glyph set.
void ResetBoardState();

// The capital letters of the text in glyphs, the first with its top-left corner at (x, y), one
// character every kGlyphAdvance pixels; other characters leave their place empty.
void DrawGlyphText(std::string_view text, int x, int y);

// Fills the hole of a cell with the colour, up to the hole's ring.
void FillCell(int row, int column, int colour);

// Clears the screen, closes every record file and ends the run with status 0.
[[noreturn]] void EndProgram();
