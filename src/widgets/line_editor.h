#pragma once

#include <string>
#include <string_view>

// The one-line text editor used for every bit of typing: names and message lines.

// The edited text (always the width of the field once editing has started) and how editing
// ended: "EXIT" after Esc, "" after Enter. Both keep their values until the next EditLine.
extern std::string EditText;
extern std::string EditExit;

// Lets the user edit a field of `width` cells starting at text cell (row, column), starting from
// `text` (an empty text stands for `width` spaces; a text of another length is padded with
// spaces or cut to the width). Shows the text in light cyan with a cursor cell; starts in
// overwrite mode, Ins switches to insert mode. Accepts A-Z, 0-9, space and
// !#~$%^&*()-=_+[]{};'@,./<>?|\ -- and a-z only when lowerCaseAllowed is 1; otherwise keys are
// upper-cased first. Returns on Enter or Esc with the result in EditText and EditExit; Esc
// undoes nothing. A width below 1 is taken as 1.
void EditLine(int row, int column, int width, std::string_view text, int lowerCaseAllowed);

// The start-up values of the widgets' shared state: EditText and EditExit empty.
void ResetWidgetState();
