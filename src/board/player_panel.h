#pragma once

// The four player slots on the right of the board screen: face pictures and names in glyphs.

// Draws faces and names of slots 1..4 on page 0 and sets each slot's `takingPart` from its name.
void ShowPlayerPanel();
