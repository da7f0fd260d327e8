/*
 * Starts a run and ends it. StartUp prepares the state, screen, players and board, then goes to
 * mail play if there is a command line and to local play otherwise. EndProgram leaves by throwing
 * ProgramExit, so nothing after a call to it runs.
 */
#include "game/driver.h"

#include <array>

#include "game/all_state.h"
#include "game/board_screen.h"
#include "game/game_state.h"
#include "game/local_play.h"
#include "game/random.h"
#include "incoming/mail_play.h"
#include "platform/clock.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "platform/screen.h"
#include "platform/text.h"

std::string CommandLineTextFrom(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // Arguments "on" and "fast" become "ON FAST".
  return AsciiUpperCased(WithoutLeadingSpaces(tail));
}

void StartUp(const std::string& commandLine) {
  // MessageLines 0..1000, TitleText, the key strings, Board, PlayerTable, WinCol and WinRow:
  // every shared variable at its start-up value.
  ResetSharedState();
  // This has to follow the reset, which empties CommandLineText.
  CommandLineText = commandLine;
  SeedRandom(SecondsSinceMidnight());

  SetUpScreen();

  ResetPlayers();
  ClearBoard();

  // Should StartMailPlay return, the run goes on into local play.
  if (!CommandLineText.empty()) StartMailPlay();
  RunLocalPlay();
}

void ResetPlayers() {
  for (int s = 1; s <= 4; ++s) {
    PlayerTable.colour[s] = kSlotColours[s];
    PlayerTable.takingPart[s] = 1;
    PlayerTable.name[s] = std::string(kNameWidth, ' ');
    PlayerTable.answered[s] = std::string(1, 'N');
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
