/*
 * Returns the subsystems' shared variables to their start-up values; ResetAllState resets the
 * platform first, then reuses ResetSharedState, so both keep one list.
 */
#include "driver/all_state.h"

#include "board/board_screen.h"
#include "config/config_file.h"
#include "exchange/incoming_state.h"
#include "exchange/outgoing_state.h"
#include "platform/program.h"
#include "rules/game_state.h"
#include "widgets/line_editor.h"

void ResetSharedState() {
  ResetGameState();
  ResetIncomingState();
  ResetOutgoingState();
  ResetConfigState();
  ResetBoardState();
  ResetWidgetState();
}

void ResetAllState() {
  platform::ResetPlatformState();
  ResetSharedState();
}
