#include "incoming/mail_play.h"

#include <cstdio>

#include "game/driver.h"
#include "platform/keyboard.h"

void StartMailPlay() {
  // The mail turn is not built yet: say so, show the board, and end on Esc.
  std::fputs("dropline: mail play is not available yet; showing the board until Esc\n", stderr);
  for (;;) {
    if (PollKey() == kEscKey) EndProgram();
  }
}
