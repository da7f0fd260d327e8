#include "platform/keyboard.h"

#include "platform/program.h"

std::string PollKey() {
  platform::PresentIfChanged();
  return platform::ActiveBackend().PollKey();
}
