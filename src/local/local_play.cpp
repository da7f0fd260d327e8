/*
 * Runs games at one keyboard in a loop: ask for the player count and names, play, then offer
 * another go. The player table, CurrentPlayer and WinFlag are shared state, so a game's outcome
 * reaches the closing question through them and not through a return value. A turn chooses a
 * column, finds the landing row, animates and places the piece, and tests for a win before play
 * passes on.
 */
#include "local/local_play.h"

#include <string>

#include "board/board_screen.h"
#include "board/chooser.h"
#include "board/player_panel.h"
#include "platform/colours.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/window_title.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "widgets/line_editor.h"
#include "widgets/prompt_box.h"

namespace {

constexpr int kPromptColour = kYellow;

std::string AskPlayerCount() {
  for (;;) {
    const std::string key = PromptBox("How many players? 2, 3 or 4 (Enter for 2)", kPromptColour);
    if (key == "2" || key == "3" || key == "4") return key;
    if (key == kEnterKey) return "2";
  }
}

void AskNames() {
  for (int p = 1; p <= PlayerCount; ++p) {
    const std::size_t slot = static_cast<std::size_t>(p);
    SetTextColour(PlayerTable.colour[slot]);
    MoveCursor(23, 3);
    PrintText("Player " + std::to_string(p) + "'s Name", true);
    // A name of nothing but blanks is refused and the same player is asked again.
    do {
      EditLine(23, 20, kNameWidth, PlayerTable.name[slot], 0);
      PlayerTable.name[slot] = EditText;
    } while (PlayerTable.name[slot] == std::string(kNameWidth, ' '));
  }
}

std::string AskAnotherGo() {
  const std::string prompt =
      WinFlag == kWon
          ? "Game over, player " + std::to_string(CurrentPlayer) + " won.  Another Go (Y/N)"
          : std::string("Game over.  Nobody won.  Another go ? (Y/N)");
  for (;;) {
    const std::string key = PromptBox(prompt, kPromptColour);
    if (key == "Y" || key == "N") return key;
  }
}

void NextPlayer() {
  // At most one round of the four slots, so a table without players cannot hang the game.
  for (int tries = 0; tries < 4; ++tries) {
    // Steps 1, 2, 3, 4 and back to 1. With only slots 1 and 2 taking part, a step from 2 passes 3
    // and 4 and stops at 1.
    CurrentPlayer = CurrentPlayer == 4 ? 1 : CurrentPlayer + 1;
    if (PlayerTable.takingPart[static_cast<std::size_t>(CurrentPlayer)] == 1) return;
  }
}

}  // namespace

void RunLocalPlay() {
  for (;;) {
    const std::string count = AskPlayerCount();
    ResetPlayers();
    ClearBoard();
    DrawPromptFrame();
    // The answer is a single digit, Enter having become "2", so "3" gives 3.
    PlayerCount = count[0] - '0';
    PlayerCountText = count;
    AskNames();
    // Page 1 holds the board as the player-count question found it.
    CopyPage(1, 0);
    PlayLocalGame();
    ShowInTitle("");  // between games
    const std::string again = AskAnotherGo();
    CopyPage(1, 0);
    ReleaseGlyphSet();
    SetUpScreen();
    if (again == "N") EndProgram();
  }
}

void PlayLocalGame() {
  PieceCount = 0;
  CurrentColumn = 1;
  ShowPlayerPanel();
  CurrentPlayer = 1;
  for (;;) {
    ShowTurnMarker();
    ShowInTitle(RightTrimmed(PlayerTable.name[static_cast<std::size_t>(CurrentPlayer)]) +
                "'s turn");
    ChooseColumn();
    // Leaving the chooser without a valid column ends the game, and the closing question then says
    // nobody won.
    if (CurrentColumn < 1 || CurrentColumn > kBoardColumns) {
      WinFlag = kNoWin;
      return;
    }
    CurrentRow = FindLandingRow(CurrentColumn);
    if (CurrentRow == 0) continue;  // a full column: the same player chooses again
    AnimateDrop(CurrentColumn, CurrentRow,
                PlayerTable.colour[static_cast<std::size_t>(CurrentPlayer)]);
    PlacePiece(CurrentRow, CurrentColumn, CurrentPlayer);
    CheckWin(CurrentRow, CurrentColumn, CurrentPlayer);
    // A last piece that completes a line must count as a win, so a full board alone is not enough
    // here.
    if (PieceCount == kBoardCells && WinFlag != kWon) {
      PlayTune(kFullBoardTune);
      WinFlag = kBoardFull;
      return;
    }
    // Returning before NextPlayer keeps CurrentPlayer on the winner, whose number the closing
    // question prints.
    if (WinFlag == kWon) {
      PlayTune(kWinTune);
      HighlightWin();
      return;
    }
    ClearTurnMarker();
    NextPlayer();
  }
}
