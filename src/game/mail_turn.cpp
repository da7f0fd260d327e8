#include "game/mail_turn.h"

#include <string>

#include "game/chooser.h"
#include "game/driver.h"
#include "game/game_state.h"
#include "incoming/incoming_file.h"
#include "incoming/incoming_state.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "widgets/prompt_box.h"

namespace {

void ShowReportedMove(const std::string& sender) {
  PromptBox(sender + " made this move, press any key", kYellow);
}

void ShowResult(const std::string& sender) {
  if (PieceCount == kBoardCells) {
    // A full board may also have been won with its last piece; the text says either. Its first
    // part is 50 characters, so the box's second line starts with a blank and the name.
    PromptBox("Game over.  The result is either a draw or        " + sender +
                  " WON.  Press any key",
              kYellow);
  } else {
    PlayTune(kWinTune);
    PromptBox("Game over.  " + sender + " won.  Press any key", kYellow);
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
    PromptBox("Mail moves are not built yet, press any key", kYellow);
  }
  EndProgram();
}
