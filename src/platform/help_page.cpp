#include "platform/help_page.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/backend.h"
#include "platform/colours.h"
#include "platform/ega_screen.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr int kFooterRow = kTextRows;
constexpr int kTextColour = kLightGrey;
constexpr int kHeadingColour = kWhite;
constexpr int kFooterColour = kYellow;

std::string& HelpText() {
  static std::string text;
  return text;
}

// A line that names a part of the text: at the margin, ending in ":".
bool IsHeading(const std::string& line) {
  return !line.empty() && line.front() != ' ' && line.back() == ':';
}

// The paragraphs of the text: its runs of lines between empty ones, each line cut to the
// screen's width.
std::vector<std::vector<std::string>> ParagraphsOf(std::string_view text) {
  std::vector<std::vector<std::string>> paragraphs;
  bool in_paragraph = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) {
      in_paragraph = false;
      continue;
    }
    if (!in_paragraph) paragraphs.emplace_back();
    in_paragraph = true;
    paragraphs.back().emplace_back(line.substr(0, kTextColumns));
  }
  return paragraphs;
}

void DrawPage(const std::vector<std::string>& lines, std::size_t number, std::size_t count) {
  ClearScreen();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SetTextColour(IsHeading(lines[i]) ? kHeadingColour : kTextColour);
    MoveCursor(static_cast<int>(i) + 1, 1);
    PrintText(lines[i], false);
  }
  const std::string page = "Page " + std::to_string(number) + " of " + std::to_string(count) + ".";
  SetTextColour(kFooterColour);
  MoveCursor(kFooterRow, 1);
  PrintText(number < count ? page + "  Any key or a click: next page.  Esc or F1: back to the game."
                           : page + "  Any key, a click, Esc or F1: back to the game.",
            false);
}

// Shows the page drawn, then waits as long as it takes for a key or a click.
Input NextInput() {
  PresentIfChanged();
  for (;;) {
    Input input = ActiveBackend().PollInput(KeyWait::kUntilKey);
    EndRunIfInterrupted();
    if (!input.empty()) return input;
  }
}

}  // namespace

void SetHelpText(std::string text) {
  HelpText() = std::move(text);
}

void ResetHelpState() {
  HelpText().clear();
}

std::vector<std::vector<std::string>> HelpPages(std::string_view text) {
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> page;
  const auto full = static_cast<std::size_t>(kHelpPageLines);
  auto turn = [&] {
    pages.push_back(std::move(page));
    page.clear();
  };
  for (const std::vector<std::string>& paragraph : ParagraphsOf(text)) {
    // A paragraph that fits on a page is not split: it starts the next page when this one has
    // no room for it and the empty line before it.
    if (!page.empty() && paragraph.size() <= full && page.size() + 1 + paragraph.size() > full) {
      turn();
    }
    if (!page.empty()) {
      if (page.size() + 1 < full) {
        page.emplace_back();
      } else {
        turn();
      }
    }
    for (const std::string& line : paragraph) {
      if (page.size() == full) turn();
      page.push_back(line);
    }
  }
  if (!page.empty()) turn();
  return pages;
}

bool ShowHelp() {
  const std::vector<std::vector<std::string>> pages = HelpPages(HelpText());
  if (pages.empty()) return false;
  const auto saved = std::make_unique<EgaScreen>(Screen());
  for (std::size_t page = 0; page < pages.size(); ++page) {
    DrawPage(pages[page], page + 1, pages.size());
    const Input input = NextInput();
    if (input.key == kEscKey || input.key == ExtendedKey(kScanF1)) break;
  }
  // Everything as it was, the generation apart: the picture changed twice since.
  EgaScreen& screen = Screen();
  const std::uint64_t generation = screen.generation;
  screen = *saved;
  screen.generation = generation + 1;
  return true;
}

}  // namespace platform
