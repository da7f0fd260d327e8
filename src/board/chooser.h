#pragma once

// The moments of play the players see and hear: the pointer under the board, the turn markers,
// the falling piece, the lit winning line and the two tunes.

// Moves the pointer with Left/Right from `CurrentColumn` until Enter (the column stays in
// `CurrentColumn`) or Esc (`CurrentColumn` becomes 9999). A click on a column (ColumnAt) moves
// the pointer there and is then taken as Enter; a click elsewhere does nothing.
void ChooseColumn();

inline constexpr int kEscapedColumn = 9999;

// Fill the marker of slot `CurrentPlayer` with its colour / with black.
void ShowTurnMarker();
void ClearTurnMarker();

// A piece of the colour falling from row 1 into the landing row of the column.
void AnimateDrop(int column, int landingRow, int colour);

// Paints the cells of the winning line white, then waits one second.
void HighlightWin();

// The tunes by number, and their music strings.
inline constexpr int kWinTune = 1;
inline constexpr int kFullBoardTune = 2;
extern const char* const kWinMusic;
extern const char* const kFullBoardMusic;

// Tune kWinTune or kFullBoardTune in the background when music is on: always in local play, in
// mail play when the configuration's music option says ON. Nothing when `TunesMuted`, and any
// other n plays nothing.
void PlayTune(int n);
