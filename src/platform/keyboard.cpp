#include "platform/keyboard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/ega_screen.h"
#include "platform/help_page.h"
#include "platform/interrupts.h"
#include "platform/program.h"
#include "platform/text.h"

namespace {

// The screen's generation at the last poll that found no key, while nothing was found since.
std::optional<std::uint64_t>& EmptyPollGeneration() {
  static std::optional<std::uint64_t> generation;
  return generation;
}

// F1's key string, made once: every poll compares what it found with it.
const std::string& F1Key() {
  static const std::string key = platform::ExtendedKey(platform::kScanF1);
  return key;
}

}  // namespace

namespace platform {

void ResetKeyboardPolling() {
  EmptyPollGeneration().reset();
}

}  // namespace platform

Input PollInput() {
  // A poll that finds no key just after the picture changed returns at once: it may be a loop
  // emptying the keyboard before a question, which neither shows the half-drawn screen nor
  // waits. Asked again with nothing drawn in between, the program is waiting for a person:
  // show the picture, then sleep until something arrives.
  std::optional<std::uint64_t>& empty_at = EmptyPollGeneration();
  const std::uint64_t generation = platform::Screen().generation;
  const bool waiting = empty_at == generation;
  if (waiting) platform::PresentIfChanged();
  Input input = platform::ActiveBackend().PollInput(waiting ? platform::KeyWait::kUntilKey
                                                            : platform::KeyWait::kNone);
  platform::EndRunIfInterrupted();
  // F1 is the help's: the poll found nothing, and the screen the program drew is back.
  if (input.key == F1Key() && platform::ShowHelp()) input = {};
  if (input.empty()) {
    empty_at = generation;
  } else {
    empty_at.reset();
  }
  return input;
}

std::string PollKey() {
  Input input = PollInput();
  // After a click the next poll does not wait: it finds a key typed behind the click, so a loop
  // that empties the keyboard still empties it, or nothing.
  while (input.click) input = PollInput();
  return std::move(input.key);
}

std::string UpperCaseKey(std::string key) {
  if (key.size() == 1) key[0] = AsciiUpper(key[0]);
  return key;
}
