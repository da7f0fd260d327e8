#include "mail/new_game.h"

#include <string>

#include "config/config_file.h"
#include "config/local_user.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/record_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "widgets/mail_system_chooser.h"
#include "widgets/player_registry.h"
#include "widgets/prompt_box.h"

namespace {

// An empty choice ends the run where it stands, as Esc at a question does: nothing is written
// and the screen is left as it is.
[[noreturn]] void EndAtOnce() {
  throw ProgramExit{0};
}

// "2", "3" or "4"; Enter counts as "2". The twelve blanks put "(Enter for 2)" on the box's
// second line.
std::string AskPlayerCount() {
  for (;;) {
    const std::string key =
        PromptBox("NEW GAME, How many players? 2, 3 or 4            (Enter for 2)", kYellow);
    if (key == kEnterKey) return "2";
    if (key == "2" || key == "3" || key == "4") return key;
  }
}

void ResetNewGameSlots() {
  for (std::size_t s = 1; s <= 4; ++s) {
    PlayerTable.colour[s] = kSlotColours[s];
    PlayerTable.takingPart[s] = 0;
    PlayerTable.name[s] = std::string(kNameWidth, ' ');
    PlayerTable.answered[s] = "Y";
  }
}

// Another slot already holds this (non-empty) name.
bool EnteredElsewhere(std::size_t slot, const std::string& name) {
  for (std::size_t m = 1; m <= 4; ++m) {
    if (m == slot) continue;
    const std::string other = RightTrimmed(PlayerTable.name[m]);
    if (!other.empty() && other == name) return true;
  }
  return false;
}

// The opponent for `slot`, asked again while the name is already in another slot. The
// duplicate stays in the slot until the next answer replaces it.
void ChoosePlayer(std::size_t slot) {
  const std::string prompt = "          Enter Player " + std::to_string(slot) + "'s Name";
  for (;;) {
    const std::string name = RightTrimmed(SelectPlayer(prompt, static_cast<int>(slot)));
    if (name.empty()) EndAtOnce();
    PlayerTable.name[slot] = name;
    PlayerTable.takingPart[slot] = 1;
    if (!EnteredElsewhere(slot, name)) return;
    AnyKeyBox("Warning!  Player has been entered, any key", kYellow);
  }
}

// Record 1 read afresh, only the packet name and the mail code changed, written back whole.
void WritePacketAndMailCode(const std::string& packet, const std::string& mailCode) {
  const RecordFile file = RecordFile::Open(kIncomingFilePath, kIncomingRecordLength);
  InRecord = FixedRecord(file.Read(1), kIncomingRecordLength);
  InRecord.Set(kInPacketName, packet);
  InRecord.Set(kInMailCode, mailCode);
  file.Write(1, InRecord.bytes());
  RecordFile::CloseAll();
}

}  // namespace

std::string PacketNameFor(std::string_view entry) {
  std::string packet = RightTrimmed(FieldIn(entry, kLinePacketName));
  // The format is compared with its padding: a line cut after the format's name, which has no
  // mail code, gets no extension.
  const std::string_view format = FieldIn(entry, kLinePacketFormat);
  if (format == PaddedOrCut("QWK", kLinePacketFormat.width)) packet += ".QWK";
  if (format == PaddedOrCut("BLUEWAVE", kLinePacketFormat.width)) packet += ".NEW";
  return packet;
}

std::string MailCodeFor(std::string_view entry) {
  return std::string(FieldIn(entry, kLineMailCode));
}

void SetUpNewMailGame() {
  PlayerCountText = AskPlayerCount();
  const int players = PlayerCountText[0] - '0';
  ResetNewGameSlots();
  ClearBoard();

  // The person who starts a game is always player 1.
  ReadLocalUserName();
  PlayerTable.name[1] = RightTrimmed(LocalUserName);
  PlayerTable.takingPart[1] = 1;
  for (int p = 2; p <= players; ++p) ChoosePlayer(static_cast<std::size_t>(p));

  const std::string entry = RightTrimmed(SelectMailSystem());
  if (entry.empty()) EndAtOnce();
  // Nothing reads the chooser's lists after this; whoever needs them loads them again.
  ConfigList.clear();
  ConfigListRecNo.clear();

  WritePacketAndMailCode(PacketNameFor(entry), MailCodeFor(entry));
  CopyPage(1, 0);

  MessageLines.assign(kMessageLineLimit + 1, std::string());
  MessageLines[1] = InRecord.Get(kInText);
  MessageLines[2] = InRecord.Get(kInSenderName);
}
