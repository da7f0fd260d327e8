/*
 * Holds the composed turn's results and resets them with the record.
 */
#include "exchange/outgoing_state.h"

#include "exchange/outgoing_file.h"

int NextPlayer = 0;
std::string GameIdent;

void ResetOutgoingState() {
  OutRecord.Reset(kOutgoingRecordLength);
  NextPlayer = 0;
  GameIdent.clear();
}
