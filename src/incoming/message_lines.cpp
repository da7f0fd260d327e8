#include "incoming/message_lines.h"

std::vector<std::string> MessageLines;
int MessageLineCount = 0;
