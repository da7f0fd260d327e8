#include "widgets/prompt_box.h"

#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

constexpr int kFirstRow = 22;
constexpr int kSecondRow = 23;
constexpr int kTextColumn = 3;
constexpr std::size_t kLineLength = 49;

}  // namespace

void DrawPromptFrame() {
  DrawLine(5, 285, 420, 332, kBlack, LineKind::FilledBox);
  DrawLine(5, 285, 420, 332, kWhite, LineKind::Box);
  DrawLine(4, 284, 421, 333, kLightGrey, LineKind::Box);
  DrawLine(6, 286, 419, 331, kLightGrey, LineKind::Box);
  DrawLine(3, 283, 422, 334, kDarkGrey, LineKind::Box);
  DrawLine(7, 287, 418, 330, kDarkGrey, LineKind::Box);
}

namespace {

// The frame and the prompt over page 0, which is kept on page 1 first; keys typed before are
// discarded.
void ShowPromptBox(std::string_view prompt, int colour) {
  while (!PollKey().empty()) {
  }
  CopyPage(0, 1);
  DrawPromptFrame();

  // Callers pad their prompts with spaces so that this cut falls between words. A second line
  // longer than 49 characters runs on past the frame, as the text services print it.
  std::string_view first = prompt;
  std::string_view second;
  if (prompt.size() > kLineLength) {
    first = prompt.substr(0, kLineLength);
    second = prompt.substr(kLineLength);
  }
  SetTextColour(colour, kBlack);
  MoveCursor(kFirstRow, kTextColumn);
  PrintText(first, true);
  MoveCursor(kSecondRow, kTextColumn);
  PrintText(second, true);
}

// The picture put back; Esc ends the program.
void CloseBox(const std::string& key) {
  CopyPage(1, 0);
  // The screen is deliberately left as it is: Esc here is an immediate end, not EndProgram.
  if (key == kEscKey) throw ProgramExit{0};
}

}  // namespace

std::string PromptBox(std::string_view prompt, int colour) {
  ShowPromptBox(prompt, colour);
  std::string key;
  while (key.empty()) key = PollKey();
  key = UpperCaseKey(std::move(key));
  CloseBox(key);
  return key;
}

void AnyKeyBox(std::string_view prompt, int colour) {
  ShowPromptBox(prompt, colour);
  Input input;
  while (input.empty()) input = PollInput();
  CloseBox(input.key);
}
