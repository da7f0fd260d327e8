/*
 * Storage for the split message fields, and their reset.
 */
#include "incoming/message_lines.h"

std::vector<std::string> MessageLines;
int MessageLineCount;

void ResetIncomingState() {
  MessageLines.assign(kMessageLineLimit + 1, std::string());
  MessageLineCount = 0;
}
