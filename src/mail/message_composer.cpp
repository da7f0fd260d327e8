#include "mail/message_composer.h"

#include <algorithm>
#include <string>

#include "board/bubbles.h"
#include "config/local_user.h"
#include "exchange/game_ident.h"
#include "exchange/game_text_writer.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "exchange/outgoing_file.h"
#include "exchange/outgoing_state.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "widgets/line_editor.h"
#include "widgets/prompt_box.h"

namespace {

constexpr int kQuestionColour = kYellow;
constexpr int kHeadingColour = kLightGreen;
constexpr int kWrittenLineColour = kLightMagenta;
constexpr int kTextColumn = 8;
constexpr int kMaxOtherPlayers = 3;

// Where the two kinds of message are written: the heading's row and column, the row above the
// first line.
struct MessageArea {
  int headingRow;
  int headingColumn;
  int rowBeforeLines;
};
constexpr MessageArea kToAllArea{10, 11, 12};
constexpr MessageArea kPrivateArea{12, kTextColumn, 13};

// Asks until the answer is Y or N; true for Y.
bool AskYesNo(std::string_view question) {
  for (;;) {
    const std::string key = PromptBox(question, kQuestionColour);
    if (key == "Y") return true;
    if (key == "N") return false;
  }
}

void PrintAt(int row, int column, std::string_view text) {
  MoveCursor(row, column);
  PrintText(text, true);
}

// Edits the three lines below the heading, each shown again in the written colour, until the
// user is happy with them; "N" starts again at the first line with what the lines now hold.
void WriteMessage(const MessageArea& area, std::string_view heading, MessageBody& message) {
  SetTextColour(kHeadingColour);
  PrintAt(area.headingRow, area.headingColumn, heading);
  do {
    for (int k = 1; k <= 3; ++k) {
      std::string& line = message[static_cast<std::size_t>(k - 1)];
      const int row = area.rowBeforeLines + k;
      EditLine(row, kTextColumn, static_cast<int>(kMessageLineWidth), line, 1);
      line = EditText;
      SetTextColour(kWrittenLineColour);
      PrintAt(row, kTextColumn, line);
    }
  } while (!AskYesNo("Are you happy with this message (Y/N)"));
  PrintAt(area.headingRow, area.headingColumn, std::string(heading.size(), ' '));
  for (int k = 1; k <= 3; ++k) {
    PrintAt(area.rowBeforeLines + k, kTextColumn, std::string(kMessageLineWidth, ' '));
  }
}

// The players other than the local user, in slot order, at most three.
std::vector<OtherPlayer> FindOtherPlayers() {
  std::vector<OtherPlayer> others;
  for (int s = 1; s <= 4 && static_cast<int>(others.size()) < kMaxOtherPlayers; ++s) {
    const std::size_t slot = static_cast<std::size_t>(s);
    const std::string name = RightTrimmed(PlayerTable.name[slot]);
    if (name.empty() || IsLocalUser(name)) continue;
    others.push_back({PaddedOrCut(name, kNameWidth), PlayerTable.answered[slot], BlankMessage()});
  }
  return others;
}

void Congratulate() {
  SetTextColour(kWhite);
  PrintAt(18, kTextColumn, "Congratulations " + LocalUserName);
  PrintAt(19, kTextColumn, "You Are A Winner!");
}

void OfferMessages(OutgoingMessages& messages) {
  if (PlayerCount > 2 &&
      AskYesNo("Would you like to send the same message to All   other players (Y/N)")) {
    WriteMessage(kToAllArea, "Send To ALL", messages.toAll);
  }
  for (OtherPlayer& other : messages.otherPlayers) {
    if (other.answered != "Y") continue;
    // The fixed text fills the box's first row, so the name begins the second.
    const std::string question = "Would you like to send a message to" + std::string(14, ' ') +
                                 RightTrimmed(other.name) + " (Y/N)";
    if (AskYesNo(question)) WriteMessage(kPrivateArea, "To " + other.name, other.message);
  }
}

// Mode letter, next player and move count after this move.
void SettleBookkeeping(std::string& modeLetter, std::string_view result, int won) {
  if (won == 1 || result == kBoardFullResult) modeLetter = "R";
  // No slot is skipped, not even one without a name: kept as the game always passed it on.
  NextPlayer = CurrentPlayer < PlayerCount ? CurrentPlayer + 1 : 1;
  if (modeLetter == "P") {
    // At most 32767 turns: a count beyond that in a hostile text stays there.
    const int count = DecimalValue(MessageLine(kMoveCountField));
    MessageLines[static_cast<std::size_t>(kMoveCountField)] =
        std::to_string(std::min(count + 1, 32767));
  }
}

}  // namespace

void ComposeOutgoingGame(std::string& modeLetter, std::string_view result, int won) {
  CopyPage(1, 0);
  if (PlayerCount == 2) {
    PlayerTable.answered[1] = "Y";
    PlayerTable.answered[2] = "Y";
  }
  OutgoingMessages messages{BlankMessage(), FindOtherPlayers()};

  CopyPage(0, 1);
  ShowBubbles();
  // The mover's slot is the last one holding the local user's name (the restore found it).
  DrawBubbleTail(CurrentPlayer);
  if (won == 1) Congratulate();
  OfferMessages(messages);

  SettleBookkeeping(modeLetter, result, won);
  std::string date = GameDate;
  GameIdent = GameIdentIn;
  if (GameDate.empty() && GameIdentIn.empty()) {
    date = TodaysGameDate();
    GameIdent = MakeGameIdent();
  }
  const std::string text = AssembleGameText(messages, date, GameIdent, modeLetter);
  WriteOutRecord(text, PlayerTable.name[static_cast<std::size_t>(NextPlayer)], modeLetter);
}
