#pragma once

// The news of an incoming game in the speech bubbles, before the board is rebuilt: a title by
// mode letter, the move count and the messages to the local user and to all players, with the
// bubble's tail pointing at the sender.

// The last slot whose name, right-trimmed, is the sender's; 0 when none is.
int SenderSlot();

// Shows the panel until Enter, then puts the screen back as it was. Esc abandons the turn: the
// cancel record is written and the run ends.
void ShowMessagePanel();
