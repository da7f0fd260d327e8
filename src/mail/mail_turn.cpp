#include "mail/mail_turn.h"

#include <string>

#include "board/board_screen.h"
#include "board/chooser.h"
#include "config/local_user.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "mail/message_composer.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/window_title.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "widgets/prompt_box.h"

namespace {

void ShowReportedMove(const std::string& sender) {
  ShowInTitle("mail turn: " + sender + "'s move shown");
  AnyKeyBox(sender + " made this move, press any key", kYellow);
}

void ShowResult(const std::string& sender) {
  ShowInTitle("mail turn: the result");
  if (PieceCount == kBoardCells) {
    // A full board may also have been won with its last piece; the text says either. Its first
    // part is 50 characters, so the box's second line starts with a blank and the name.
    AnyKeyBox(
        "Game over.  The result is either a draw or        " + sender + " WON.  Press any key",
        kYellow);
  } else {
    PlayTune(kWinTune);
    AnyKeyBox("Game over.  " + sender + " won.  Press any key", kYellow);
  }
}

// The local user's one move, its outcome announced and handed to the composer. Esc in the
// chooser or a full column ends the run with nothing written.
void MakeMove() {
  ReadLocalUserName();
  ShowInTitle("mail turn: " + RightTrimmed(LocalUserName) + "'s move");
  AnyKeyBox(RightTrimmed(LocalUserName) + " please make your move.", kYellow);
  ShowTurnMarker();
  CurrentColumn = 1;
  ChooseColumn();
  if (CurrentColumn < 1 || CurrentColumn > kBoardColumns) return;
  CurrentRow = FindLandingRow(CurrentColumn);
  if (CurrentRow == 0) return;

  const std::size_t slot = static_cast<std::size_t>(CurrentPlayer);
  AnimateDrop(CurrentColumn, CurrentRow, PlayerTable.colour[slot]);
  PlacePiece(CurrentRow, CurrentColumn, CurrentPlayer);
  CheckWin(CurrentRow, CurrentColumn, CurrentPlayer);
  CopyPage(0, 1);
  // The 80th piece that completes a line is a win, not a full board.
  if (WinFlag == kWon) {
    PlayTune(kWinTune);
    HighlightWin();
    AnyKeyBox("Game over.  " + RightTrimmed(PlayerTable.name[slot]) + " won.  Press any key",
              kYellow);
    ComposeOutgoingGame(ModeLetter, kWinResult, 1);
  } else if (PieceCount == kBoardCells) {
    PlayTune(kFullBoardTune);
    AnyKeyBox("Game over.  Nobody has won, press any key.", kYellow);
    ComposeOutgoingGame(ModeLetter, kBoardFullResult, 0);
  } else {
    AnyKeyBox("Nobody has won yet, press any key.", kYellow);
    ComposeOutgoingGame(ModeLetter, kNextPersonResult, 0);
  }
}

}  // namespace

void TakeMailTurn() {
  CopyPage(0, 1);
  const std::string sender = InRecord.Get(kInSenderName);
  if (ModeLetter == "M") {
    ShowReportedMove(sender);
  } else if (ModeLetter == "R") {
    ShowResult(sender);
  } else if (ModeLetter == "P") {
    MakeMove();
  }
  EndProgram();
}
