#pragma once

#include <string>

#include "host/mail_message.h"

namespace drex_host {

// The turn of the example at the top of mail_message.h, with a short text that holds ":", a
// byte above 0x7F, "=" and a trailing space.
inline TurnMessage ExampleTurn() {
  TurnMessage turn;
  turn.from = "ann@example.org";
  turn.to = "bob@example.org";
  turn.date = "Mon, 21 Dec 2026 05:38:05 +0000";
  turn.messageId = "20261221053805.4242.9f8e7d6c@drex-host";
  turn.gameIdent = "14.03.07.88412";
  turn.move = 1;
  turn.kind = TurnKind::kPlay;
  turn.player = "ANN";
  turn.next = "BOB";
  turn.text = std::string("2:ANN:BOB:\x81") + "ber=1 ";
  return turn;
}

}  // namespace drex_host
