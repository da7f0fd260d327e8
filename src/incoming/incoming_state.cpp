/*
 * Holds the shared fields of the incoming game, with a range-checked reader and a reset.
 */
#include "incoming/incoming_state.h"

#include "incoming/incoming_file.h"

std::vector<std::string> MessageLines;
int MessageLineCount;
std::string ModeLetter;
std::string GameDate;
std::string GameIdentIn;

std::string_view MessageLine(int k) {
  // Checked against the limit, not the vector's size, so MessageLines must have been assigned
  // first.
  if (k < 1 || k > kMessageLineLimit) return {};
  return MessageLines[static_cast<std::size_t>(k)];
}

void ResetIncomingState() {
  MessageLines.assign(kMessageLineLimit + 1, std::string());
  MessageLineCount = 0;
  ModeLetter.clear();
  GameDate.clear();
  GameIdentIn.clear();
  InRecord = FixedRecord(kIncomingRecordLength);
}
