/*
 * Runs the subsystems' resets one after another; the full reset puts the machine back first, then
 * uses the same shared list.
 */
#include "game/all_state.h"

#include "config/config_file.h"
#include "game/game_state.h"
#include "incoming/incoming_state.h"
#include "outgoing/outgoing_state.h"
#include "platform/program.h"
#include "widgets/line_editor.h"

void ResetSharedState() {
  ResetGameState();
  ResetIncomingState();
  ResetOutgoingState();
  ResetConfigState();
  ResetWidgetState();
}

void ResetAllState() {
  platform::ResetPlatformState();
  ResetSharedState();
}
