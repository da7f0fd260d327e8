#include "game/chooser.h"

#include <array>
#include <string>

#include "config/config_file.h"
#include "game/board_screen.h"
#include "game/game_state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/screen.h"

const char* const kWinTune =
    "L16O2CL16CL16CL16CL16EL16AL16GL16EL16CO1L16GL16GL16GL16GO2L16CO1L16AO2L16C";
const char* const kFullBoardTune = "T90O3L4C+L12C+L16C+L4C+L12EL16DL12DL16C+L12C+L16C+L2C+";

namespace {

constexpr int kPointerImageWords = 1000;
constexpr int kPointerTop = 312;
constexpr int kPointerBottom = 349;
constexpr int kHoleBorder = 8;
constexpr int kMarkerBorder = 15;

struct Point {
  int x, y;
};

// clang-format off
// The point inside each slot's turn marker: x 610 for slots 1 and 3, 435 for 2 and 4.
constexpr std::array<Point, 5> kTurnMarker = {{
    {0, 0}, {610, 40}, {435, 135}, {610, 210}, {435, 295},
}};
// clang-format on

int PointerLeft(int column) {
  return 31 * column + 14;
}
int PointerRight(int column) {
  return 31 * column + 45;
}

void FillCell(int row, int column, int colour) {
  const auto [x, y] = CellCentre(row, column);
  FloodFill(x, y, colour, kHoleBorder);
}

bool CurrentPlayerHasASlot() {
  return CurrentPlayer >= 1 && CurrentPlayer <= 4;
}

void FillTurnMarker(int colour) {
  const Point p = kTurnMarker[static_cast<std::size_t>(CurrentPlayer)];
  FloodFill(p.x, p.y, colour, kMarkerBorder);
}

}  // namespace

void ChooseColumn() {
  ImageArray pointer(kPointerImageWords);
  GetImage(PointerLeft(CurrentColumn), kPointerTop, PointerRight(CurrentColumn), kPointerBottom,
           pointer, 0);
  std::string key;
  for (;;) {
    key = UpperCaseKey(PollKey());
    if (key.empty()) continue;
    // Only an extended key is shortened to its scan code and compared with the arrow keys:
    // the letters "K" and "M" carry the same codes as Left and Right and are ignored.
    const bool extended = key.size() > 1;
    if (extended) key = key.substr(key.size() - 1);
    int step = 0;
    if (extended && key == KeyLeft && CurrentColumn > 1) step = -1;
    if (extended && key == KeyRight && CurrentColumn < kBoardColumns) step = 1;
    if (step != 0) {
      DrawLine(PointerLeft(CurrentColumn), kPointerTop, PointerRight(CurrentColumn), kPointerBottom,
               0, LineKind::FilledBox);
      CurrentColumn = CurrentColumn + step;
      PutImage(PointerLeft(CurrentColumn), kPointerTop, pointer, 0);
    }
    if (!extended && (key == "\r" || key == "\x1b")) break;
  }
  PutImage(PointerLeft(CurrentColumn), kPointerTop, pointer, 0);
  if (key == "\x1b") CurrentColumn = kEscapedColumn;
}

// A player number outside the four slots (from a damaged mail game) has no marker to fill.
void ShowTurnMarker() {
  if (CurrentPlayerHasASlot()) {
    FillTurnMarker(PlayerTable.colour[static_cast<std::size_t>(CurrentPlayer)]);
  }
}

void ClearTurnMarker() {
  if (CurrentPlayerHasASlot()) FillTurnMarker(0);
}

void AnimateDrop(int column, int landingRow, int colour) {
  for (int i = 0; i <= landingRow - 1; ++i) {
    FillCell(i + 1, column, colour);
    if (i > 0) FillCell(i, column, 0);
    HoldFrame();
  }
}

void HighlightWin() {
  for (int i = 1; i <= WinCount; ++i) {
    FillCell(WinRow[i], WinCol[i], 15);
    HoldFrame();
  }
  // The clock goes back to 0 at midnight: a wait that spans it counts the day's end too.
  constexpr float kSecondsPerDay = 86400.0f;
  const float t0 = SecondsSinceMidnight();
  for (;;) {
    float elapsed = SecondsSinceMidnight() - t0;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    if (elapsed >= 1.0f) break;
  }
}

void PlayTune(int n) {
  if (CommandLineText.empty()) {
    MusicSetting = "ON";
  } else {
    ReadMusicSetting();
  }
  if (MusicSetting.find("ON") == std::string::npos) return;
  if (n == 1) {
    PlayMusic("MB");
    PlayMusic(kWinTune);
  } else if (n == 2) {
    PlayMusic("MB");
    PlayMusic(kFullBoardTune);
  }
}
