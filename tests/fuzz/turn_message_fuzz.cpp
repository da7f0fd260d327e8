// libFuzzer target: drex-host's reading of a turn that arrived by mail, any bytes.
//
// The input is a whole message file as it lies in an inbox. It is parsed as a turn; a turn that
// is taken must come back the same when it is written again and read again, must fit the
// game's text field, and its text is read the way the host reads it (the game's own reader:
// identifier, move count, players) and given the mode letter "M", which must change only the
// field before the first MESS field. A fault is what the sanitizers see, an exception, or a
// broken invariant.
//
//   BUILD-fuzz/turn_message_fuzz -max_len=70000 <corpus dir>     fuzz
//   BUILD-fuzz/turn_message_fuzz <input file>                    replay one input

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/incoming_file.h"
#include "exchange/message_text.h"
#include "host/game_text.h"
#include "host/mail_message.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "turn_message_fuzz: %s\n", what);
  std::abort();
}

// The text with its first MESS field's predecessor cut out: what must stay when only the mode
// letter changes.
std::string WithoutModeField(std::string_view text) {
  std::size_t begin = 0;
  std::size_t previous = std::string_view::npos;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(kFieldSeparator, begin), text.size());
    if (IsMessField(text.substr(begin, end - begin))) {
      if (previous == std::string_view::npos) return std::string(text);
      return std::string(text.substr(0, previous)) + std::string(text.substr(begin - 1));
    }
    if (end == text.size()) break;
    previous = begin;
    begin = end + 1;
  }
  return std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const drex_host::ParsedTurn parsed = drex_host::ParseTurnMessage(bytes);
  if (!parsed.turn) {
    if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) {
      Broken("a refusal says why, on one line");
    }
    return 0;
  }
  const drex_host::TurnMessage& turn = *parsed.turn;
  if (turn.text.size() > kInText.width) Broken("a text longer than the game's field");

  const drex_host::ParsedTurn again =
      drex_host::ParseTurnMessage(drex_host::FormatTurnMessage(turn));
  if (!again.turn) Broken("a turn written again is not read again");
  const drex_host::TurnMessage& back = *again.turn;
  if (back.text != turn.text || back.player != turn.player || back.next != turn.next ||
      back.gameIdent != turn.gameIdent || back.move != turn.move || back.kind != turn.kind ||
      back.messageId != turn.messageId || back.from != turn.from || back.to != turn.to) {
    Broken("a turn written again reads back otherwise");
  }

  drex_host::SummariseGameText(turn.text);
  const std::string shown = drex_host::WithModeLetter(turn.text, "M");
  if (WithoutModeField(shown) != WithoutModeField(turn.text)) {
    Broken("the mode letter changed more than its field");
  }
  return 0;
}
