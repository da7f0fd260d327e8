#include "platform/keyboard.h"

#include "platform/interrupts.h"
#include "platform/program.h"
#include "platform/text.h"

std::string PollKey() {
  platform::PresentIfChanged();
  std::string key = platform::ActiveBackend().PollKey();
  platform::EndRunIfInterrupted();
  return key;
}

std::string UpperCaseKey(std::string key) {
  if (key.size() == 1) key[0] = AsciiUpper(key[0]);
  return key;
}
