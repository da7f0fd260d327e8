#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The screen services the game draws with, over the EGA model of ega_screen.h. Drawing goes to
// page 0. Coordinates outside the screen are clipped by the line, circle and fill services;
// images that would reach beyond the screen are a fatal error.

// A word array holding one or more images in the planar layout:
//   word 0 width in pixels, word 1 height, then per pixel row four bit planes (blue, green, red,
//   intensity), each ceil(width / 8) bytes, most significant bit leftmost.
// Bytes are taken from the words little-endian, as in memory on the PC.
struct ImageArray {
  explicit ImageArray(std::size_t word_count = 0) : words(word_count) {}
  std::vector<std::uint16_t> words;
  std::string source_path;  // the file the words were loaded from; named in errors
};

enum class LineKind { Line, Box, FilledBox };

void SetGraphicsMode();  // both pages cleared to colour 0, cursor home
void ClearScreen();      // page 0 cleared to colour 0, cursor to row 1, column 1
void CopyPage(int from, int to);
void SetTextColour(int foreground, int background = 0);
void MoveCursor(int row, int column);
// Each character overwrites its whole 8 x 14 cell: text colour on colour 0.
void PrintText(std::string_view text, bool lineBreak);
// The number right-aligned in the width of the picture ("###"), then a line break.
void PrintNumberUsing(std::string_view picture, int n);
void DrawLine(int x1, int y1, int x2, int y2, int colour, LineKind kind = LineKind::Line);
// Vertical radius shortened for the 640 x 350 screen on a 4:3 display.
void DrawCircle(int x, int y, int radius, int colour);
// Fills the region holding (x, y) with the paint colour, up to pixels of the border colour.
void FloodFill(int x, int y, int paintColour, int borderColour);
// Stores the rectangle (corners in any order) as an image starting at word firstWord.
void GetImage(int x1, int y1, int x2, int y2, ImageArray& array, std::size_t firstWord);
void PutImage(int x, int y, const ImageArray& array, std::size_t firstWord);
// Reads an image file (0xFD, segment, offset, length, then length bytes) into the start of the
// array, resizing nothing: a file longer than the array is a fatal error.
void LoadImageFile(const std::string& path, ImageArray& array);

// Whether the services above change pixels; on unless turned off. Turned off, both pages are
// made black; off, every service still checks its arguments, moves the cursor, sets colours
// and counts the page as changed, but leaves the pixels alone, so the pages stay black (GetImage
// stores black): the fuzz targets run the game's steps this way, since no input steers how a
// pixel is painted. A process-wide setting, never reset.
void SetPixelsDrawn(bool drawn);
bool PixelsDrawn();
