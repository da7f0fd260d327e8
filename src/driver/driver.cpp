/*
 * Turns the process arguments into options and a command-line text, and starts the game from them.
 * ReadArguments only reports what was asked; StartUp prepares state, screen and board, then hands
 * over to play.
 */
#include "driver/driver.h"

#include <algorithm>
#include <string_view>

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

std::string CommandLineTextFrom(std::span<const char* const> arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return AsciiUpperCased(WithoutLeadingSpaces(tail));
}

Arguments ReadArguments(int argc, const char* const argv[]) {
  // At least one element, so that subspan(1) below stays in range even when argc is 0.
  const std::span<const char* const> all(argv, static_cast<std::size_t>(std::max(argc, 1)));
  Arguments arguments;
  std::size_t i = 1;
  // An empty argument has NUL as its first character, so it ends the options too.
  for (; i < all.size() && all[i][0] == '-'; ++i) {
    const std::string_view option = all[i];
    if (option == "-h" || option == "--help") {
      arguments.ask = Arguments::Ask::kHelp;
      return arguments;
    }
    if (option == "-V" || option == "--version") {
      arguments.ask = Arguments::Ask::kVersion;
      return arguments;
    }
    if (option != "--mute") {
      arguments.ask = Arguments::Ask::kUsageError;
      arguments.refused = option;
      return arguments;
    }
    arguments.mute = true;
  }
  // For "--mute ab c" i is 2 here, and the text becomes "AB C".
  arguments.commandLine = CommandLineTextFrom(all.subspan(i));
  return arguments;
}

void StartUp(const std::string& commandLine, bool muteTunes) {
  // MessageLines 0..1000, TitleText, the key strings, Board, PlayerTable, WinCol and WinRow:
  // every shared variable at its start-up value.
  ResetSharedState();
  platform::SetHelpText(HelpText());
  CommandLineText = commandLine;
  TunesMuted = muteTunes;
  // Seeding must follow ResetSharedState, which puts the random generator back to its start-up
  // value.
  SeedRandom(SecondsSinceMidnight());

  SetUpScreen();

  ResetPlayers();
  ClearBoard();

  if (!CommandLineText.empty()) StartMailPlay();
  // StartUp is [[noreturn]], so this call must not come back.
  RunLocalPlay();
}
