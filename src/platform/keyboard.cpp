#include "platform/keyboard.h"

#include "platform/program.h"

std::string PollKey() {
  platform::PresentIfChanged();
  return platform::ActiveBackend().PollKey();
}

std::string UpperCaseKey(std::string key) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    key[0] = static_cast<char>(key[0] - 'a' + 'A');
  }
  return key;
}
