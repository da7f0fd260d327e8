#include "board/chooser.h"

#include <array>
#include <string>

#include "board/board_screen.h"
#include "config/config_file.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/screen.h"
#include "rules/game_state.h"

const char* const kWinMusic =
    "L16O2CL16CL16CL16CL16EL16AL16GL16EL16CO1L16GL16GL16GL16GO2L16CO1L16AO2L16C";
const char* const kFullBoardMusic = "T90O3L4C+L12C+L16C+L4C+L12EL16DL12DL16C+L12C+L16C+L2C+";

namespace {

constexpr int kPointerImageWords = 1000;

bool CurrentPlayerHasASlot() {
  return CurrentPlayer >= 1 && CurrentPlayer <= 4;
}

void FillTurnMarker(int colour) {
  const ScreenPoint p = kSlotPlaces[static_cast<std::size_t>(CurrentPlayer)].marker;
  FloodFill(p.x, p.y, colour, kMarkerBorderColour);
}

// Black over the pointer's cell, then the pointer under `column`, which becomes CurrentColumn.
void MovePointer(const ImageArray& pointer, int column) {
  DrawLine(PointerLeft(CurrentColumn), kPointerTop, PointerRight(CurrentColumn), kPointerBottom,
           kBlack, LineKind::FilledBox);
  CurrentColumn = column;
  PutImage(PointerLeft(CurrentColumn), kPointerTop, pointer, 0);
}

}  // namespace

void ChooseColumn() {
  ImageArray pointer(kPointerImageWords);
  GetImage(PointerLeft(CurrentColumn), kPointerTop, PointerRight(CurrentColumn), kPointerBottom,
           pointer, 0);
  std::string key;
  for (;;) {
    const Input input = PollInput();
    if (input.click) {
      const int column = ColumnAt({input.click->x, input.click->y});
      if (column == 0) continue;
      MovePointer(pointer, column);
      key = kEnterKey;
      break;
    }
    key = UpperCaseKey(input.key);
    if (key.empty()) continue;
    // Only an extended key is shortened to its scan code and compared with the arrow keys:
    // the letters "K" and "M" carry the same codes as Left and Right and are ignored.
    const bool extended = key.size() > 1;
    if (extended) key = key.substr(key.size() - 1);
    int step = 0;
    if (extended && key == KeyLeft && CurrentColumn > 1) step = -1;
    if (extended && key == KeyRight && CurrentColumn < kBoardColumns) step = 1;
    if (step != 0) MovePointer(pointer, CurrentColumn + step);
    if (!extended && (key == kEnterKey || key == kEscKey)) break;
  }
  PutImage(PointerLeft(CurrentColumn), kPointerTop, pointer, 0);
  if (key == kEscKey) CurrentColumn = kEscapedColumn;
}

// A player number outside the four slots (from a damaged mail game) has no marker to fill.
void ShowTurnMarker() {
  if (CurrentPlayerHasASlot()) {
    FillTurnMarker(PlayerTable.colour[static_cast<std::size_t>(CurrentPlayer)]);
  }
}

void ClearTurnMarker() {
  if (CurrentPlayerHasASlot()) FillTurnMarker(kBlack);
}

void AnimateDrop(int column, int landingRow, int colour) {
  for (int i = 0; i <= landingRow - 1; ++i) {
    FillCell(i + 1, column, colour);
    if (i > 0) FillCell(i, column, kBlack);
    HoldFrame();
  }
}

void HighlightWin() {
  for (int i = 1; i <= WinCount; ++i) {
    FillCell(WinRow[i], WinCol[i], kWhite);
    HoldFrame();
  }
  PauseSeconds(1.0f);  // sleeps; keys pressed meanwhile wait in the buffer
}

void PlayTune(int n) {
  if (TunesMuted) return;
  if (CommandLineText.empty()) {
    MusicSetting = "ON";
  } else {
    ReadMusicSetting();
  }
  if (MusicSetting.find("ON") == std::string::npos) return;
  if (n == kWinTune) {
    PlayMusic("MB");
    PlayMusic(kWinMusic);
  } else if (n == kFullBoardTune) {
    PlayMusic("MB");
    PlayMusic(kFullBoardMusic);
  }
}
