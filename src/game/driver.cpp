#include "game/driver.h"

#include <array>

#include "game/board_screen.h"
#include "game/game_state.h"
#include "game/local_play.h"
#include "game/random.h"
#include "incoming/mail_play.h"
#include "incoming/message_lines.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/record_file.h"
#include "platform/screen.h"

namespace {

// clang-format off
// Default colours of slots 1..4: light red, yellow, light green, light cyan.
constexpr std::array<int, 5> kDefaultColour = {0, 12, 14, 10, 11};
// clang-format on

}  // namespace

std::string CommandLineTextFrom(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const std::size_t first = tail.find_first_not_of(' ');
  tail = first == std::string::npos ? std::string() : tail.substr(first);
  for (char& ch : tail) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return tail;
}

void StartUp(const std::string& commandLine) {
  CommandLineText = commandLine;
  MessageLines.assign(kMessageLineLimit + 1, std::string());
  TitleText = "DREX Dropline V1.1";
  KeyLeft = std::string(1, platform::kScanLeft);
  KeyRight = std::string(1, platform::kScanRight);
  KeyUp = std::string(1, platform::kScanUp);
  KeyDown = std::string(1, platform::kScanDown);
  KeyHome = std::string(1, platform::kScanHome);
  KeyEnd = std::string(1, platform::kScanEnd);
  KeyPgUp = std::string(1, platform::kScanPgUp);
  KeyPgDn = std::string(1, platform::kScanPgDn);
  KeyIns = std::string(1, platform::kScanIns);
  KeyDel = std::string(1, platform::kScanDel);
  SeedRandom(SecondsSinceMidnight());

  SetUpScreen();

  Board = {};
  PlayerTable = PlayerSlots{};
  WinCol = {};
  WinRow = {};
  ResetPlayers();
  ClearBoard();

  if (!CommandLineText.empty()) StartMailPlay();
  RunLocalPlay();
}

void ResetPlayers() {
  for (int s = 1; s <= 4; ++s) {
    PlayerTable.colour[s] = kDefaultColour[s];
    PlayerTable.takingPart[s] = 1;
    PlayerTable.name[s] = std::string(kNameWidth, ' ');
    PlayerTable.answered[s] = "N";
  }
}

void ClearBoard() {
  for (int r = 1; r <= kBoardRows; ++r) Board[r] = std::string(kBoardColumns, ' ');
}

void EndProgram() {
  ClearScreen();
  RecordFile::CloseAll();
  throw ProgramExit{0};
}
