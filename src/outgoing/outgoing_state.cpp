/*
 * Resets four outgoing globals together; the user name goes back to kNameWidth spaces, not to an
 * empty string.
 */
#include "outgoing/outgoing_state.h"

#include "game/game_state.h"
#include "outgoing/outgoing_file.h"
#include "outgoing/player_panel.h"

int NextPlayer = 0;
std::string GameIdent;

void ResetOutgoingState() {
  LocalUserName = std::string(kNameWidth, ' ');
  OutRecord = FixedRecord(kOutgoingRecordLength);
  NextPlayer = 0;
  GameIdent.clear();
}
