#pragma once

#include <string>
#include <string_view>

// The question box at the foot of the screen: two text rows of 49 characters inside a bevelled
// frame, x 5..420, y 285..332.

// Draws the empty box and its frame on page 0.
void DrawPromptFrame();

// Shows the prompt in the box (characters 1..49 on text row 22, the rest on row 23, both from
// column 3) in the given text colour, waits for one key and puts the screen back as it was.
// Keys typed before the box appeared are discarded. Returns the key upper-cased (only a..z
// change): one character, or NUL + scan code for an extended key. Esc ends the program at
// once with ProgramExit{0}, leaving the restored screen as it is. Overwrites page 1.
// A click answers nothing: the box goes on waiting, and nothing is drawn.
std::string PromptBox(std::string_view prompt, int colour);

// The box of a message that any key answers ("... press any key"): shown and answered as by
// PromptBox, and a click anywhere answers it too. Esc ends the program as there.
void AnyKeyBox(std::string_view prompt, int colour);
