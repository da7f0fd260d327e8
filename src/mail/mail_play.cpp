#include "mail/mail_play.h"

#include <string>

#include "board/player_panel.h"
#include "exchange/game_restore.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "exchange/outgoing_file.h"
#include "mail/board_restore.h"
#include "mail/mail_turn.h"
#include "mail/message_panel.h"
#include "mail/new_game.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "rules/game_state.h"
#include "widgets/prompt_box.h"

namespace {

// Returns at "Y", to read both files again; "N" abandons the turn with the cancel record.
void AskToTryAgain() {
  for (;;) {
    const std::string key =
        PromptBox("Warning!  Current player not entered.  Try again (Y/N)", kYellow);
    if (key == "Y") return;
    if (key == "N") WriteCancelRecord();
  }
}

}  // namespace

void ReadIncomingGame() {
  ReadIncomingRecord();
  if (IsNewGame()) {
    SetUpNewMailGame();
  } else {
    SplitMessageText();
  }
}

void StartMailPlay() {
  bool newGame = false;
  for (;;) {
    ReadIncomingGame();
    newGame = IsNewGame();
    GameDate.clear();
    GameIdentIn.clear();
    if (newGame) {
      // The set-up filled the players; the starter makes the first move.
      ModeLetter = std::string(1, 'P');
    } else {
      GameDate = std::string(MessageLine(kGameDateField));
      GameIdentIn = std::string(MessageLine(kGameIdentField));
      ReadModeLetter();
      RestorePlayers();
    }
    ShowPlayerPanel();
    CopyPage(0, 1);
    FindLocalPlayer();
    if (CurrentPlayer != 0) break;
    AskToTryAgain();
  }
  // A new game has no messages yet and an empty board.
  if (!newGame) {
    ShowMessagePanel();
    RestoreBoard();
    MarkLastMove();
  }
  TakeMailTurn();
}
