#pragma once

#include <string>
#include <string_view>
#include <vector>

// The help that F1 shows over the screen at any wait for a key: a text of lines, shown a text
// screen's page at a time in the 8 x 14 font, the screen put back exactly as it was afterwards.
// The keyboard's polls call it (keyboard.cpp), so no question, chooser or editor knows of it.
namespace platform {

// The text lines one help page holds; the last row of the screen says how to turn the page.
inline constexpr int kHelpPageLines = 23;

// The text that F1 shows, lines ending in "\n"; an empty text (the start-up value) leaves F1 to
// the program, a key like any other.
void SetHelpText(std::string text);
// The start-up value: no help text. Part of the machine's reset.
void ResetHelpState();

// The lines of each page: whole paragraphs (runs of lines between empty lines) while they fit,
// a paragraph longer than a page cut where the page is full; no page starts with an empty line.
// Lines longer than the screen's 80 columns are cut there.
std::vector<std::vector<std::string>> HelpPages(std::string_view text);

// When a help text is set: shows its first page over the screen and waits. Any key or a click
// turns to the next page, and on the last page goes back; Esc or F1 goes back at once. Both
// pages, the text cursor and the text colour are then as they were, and the picture counts as
// changed. Returns false, showing nothing, when no help text is set.
bool ShowHelp();

}  // namespace platform
