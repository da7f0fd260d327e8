#pragma once

#include <string_view>

// Plays a music string (notes A-G with #, + or -, lengths and dots, O, <, >, L, T, P, N, MB, MF,
// ML, MN, MS). Tempo, octave, length, articulation and background mode carry over from one
// string to the next. Foreground music returns when it has played; background music returns at
// once. Every string is appended to $DROPLINE_SOUND_LOG when that is set.
void PlayMusic(std::string_view text);
