#include "exchange/outgoing_state.h"

#include "exchange/outgoing_file.h"

int NextPlayer = 0;
std::string GameIdent;

void ResetOutgoingState() {
  OutRecord = FixedRecord(kOutgoingRecordLength);
  NextPlayer = 0;
  GameIdent.clear();
}
