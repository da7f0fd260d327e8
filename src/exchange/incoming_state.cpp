/*
 * Holds the values taken from the incoming game and returns them to their start-up state.
 */
#include "exchange/incoming_state.h"

#include "exchange/incoming_file.h"

std::vector<std::string> MessageLines;
int MessageLineCount;
std::string ModeLetter;
std::string GameDate;
std::string GameIdentIn;

std::string_view MessageLine(int k) {
  return FieldOf(MessageLines, k);
}

void ResetIncomingState() {
  // One entry more than the limit gives field 1000 its own index.
  MessageLines.assign(kMessageLineLimit + 1, std::string());
  MessageLineCount = 0;
  ModeLetter.clear();
  GameDate.clear();
  GameIdentIn.clear();
  InRecord.Reset(kIncomingRecordLength);
}
