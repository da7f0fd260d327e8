#pragma once

// clang-format off
// The 16 colours of the EGA palette by palette number (kEgaPalette in ega_screen.h gives their
// RGB values), the names by which game, art generator and tests speak of them.
enum EgaColour : int {
  kBlack        = 0,
  kBlue         = 1,
  kGreen        = 2,
  kCyan         = 3,
  kRed          = 4,
  kMagenta      = 5,
  kBrown        = 6,
  kLightGrey    = 7,
  kDarkGrey     = 8,
  kLightBlue    = 9,
  kLightGreen   = 10,
  kLightCyan    = 11,
  kLightRed     = 12,
  kLightMagenta = 13,
  kYellow       = 14,
  kWhite        = 15,
};
// clang-format on
