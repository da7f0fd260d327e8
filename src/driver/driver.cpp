#include "driver/driver.h"

#include "board/board_screen.h"
#include "driver/all_state.h"
#include "driver/help.h"
#include "local/local_play.h"
#include "mail/mail_play.h"
#include "platform/clock.h"
#include "platform/help_page.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "rules/random.h"

std::string CommandLineTextFrom(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return AsciiUpperCased(WithoutLeadingSpaces(tail));
}

void StartUp(const std::string& commandLine) {
  // MessageLines 0..1000, TitleText, the key strings, Board, PlayerTable, WinCol and WinRow:
  // every shared variable at its start-up value.
  ResetSharedState();
  platform::SetHelpText(HelpText());
  CommandLineText = commandLine;
  SeedRandom(SecondsSinceMidnight());

  SetUpScreen();

  ResetPlayers();
  ClearBoard();

  if (!CommandLineText.empty()) StartMailPlay();
  RunLocalPlay();
}
