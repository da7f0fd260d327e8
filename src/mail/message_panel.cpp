#include "mail/message_panel.h"

#include <string>
#include <string_view>
#include <utility>

#include "board/bubbles.h"
#include "config/local_user.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "exchange/outgoing_file.h"
#include "platform/colours.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rules/game_state.h"

namespace {

constexpr int kTitleRow = 9;
constexpr int kTitleColumn = 11;
constexpr int kMovesRow = 11;
constexpr int kMovesColumn = 9;
constexpr int kFirstMessageRow = 13;
constexpr int kMessageColumn = 8;
constexpr int kContinueRow = 21;
constexpr int kContinueColumn = 8;

std::string_view TitleFor(std::string_view mode) {
  if (mode == "P") return "P R O M P T";
  if (mode == "R") return "R E S U L T";
  if (mode == "M") return "  M O V E";
  return {};
}

bool ShownToLocalUser(std::string_view addressee) {
  return RightTrimmed(addressee) == kAllPlayers || IsLocalUser(addressee);
}

// Three rows from `row`: characters 1..40, 41..80 and the last 40 of the body (at least 120
// characters after padding), the second and third without their leading spaces.
void PrintMessage(std::string body, int row) {
  if (body.size() < kMessageWidth) body.resize(kMessageWidth, ' ');
  const std::string_view text = body;
  SetTextColour(kLightMagenta);
  MoveCursor(row, kMessageColumn);
  PrintText(text.substr(0, kMessageLineWidth), true);
  MoveCursor(row + 1, kMessageColumn);
  PrintText(WithoutLeadingSpaces(text.substr(kMessageLineWidth, kMessageLineWidth)), true);
  MoveCursor(row + 2, kMessageColumn);
  PrintText(WithoutLeadingSpaces(text.substr(text.size() - kMessageLineWidth)), true);
}

// The blocks of the MESS field at i addressed to the local user or to all. A count larger than
// the fields that follow shows what is there.
void ShowMessagesOf(int i) {
  ReadLocalUserName();
  int row = kFirstMessageRow;
  const int n = DigitsValue(MessageLine(i));
  for (int k = 1; k <= n && i + 3 * k - 1 <= MessageLineCount; ++k) {
    if (!ShownToLocalUser(MessageLine(i + 3 * k - 1))) continue;
    std::string body = RightTrimmed(WithoutLeadingSpaces(MessageLine(i + 3 * k)));
    if (body.empty()) continue;
    // Rows beyond the last text row are written on the last row, as the text screen does.
    PrintMessage(std::move(body), row);
    row += 3;
  }
}

}  // namespace

int SenderSlot() {
  const std::string sender = InRecord.Get(kInSenderName);
  int slot = 0;
  for (int s = 1; s <= 4; ++s) {
    if (RightTrimmed(PlayerTable.name[static_cast<std::size_t>(s)]) == sender) slot = s;
  }
  return slot;
}

void ShowMessagePanel() {
  CopyPage(0, 1);
  ShowBubbles();
  DrawBubbleTail(SenderSlot());

  const std::string_view title = TitleFor(ModeLetter);
  if (!title.empty()) {
    SetTextColour(kLightGreen);
    MoveCursor(kTitleRow, kTitleColumn);
    PrintText(title, true);
  }
  SetTextColour(kLightGreen);
  MoveCursor(kMovesRow, kMovesColumn);
  PrintText("Previous Moves ", false);
  SetTextColour(kWhite);
  PrintText(MessageLine(kMoveCountField), true);

  for (int i = 1; i <= MessageLineCount; ++i) {
    if (IsMessField(MessageLine(i))) ShowMessagesOf(i);
  }

  SetTextColour(kWhite);
  MoveCursor(kContinueRow, kContinueColumn);
  PrintText("Press <ENTER> To Continue.", true);

  std::string key;
  while (key != kEnterKey && key != kEscKey) key = PollKey();
  CopyPage(1, 0);
  if (key == kEscKey) WriteCancelRecord();
}
