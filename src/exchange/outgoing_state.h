#pragma once

#include <string>

// What a composed turn settles besides the text: who receives the game next and the identifier
// the text carries.

// The slot that receives the game next (1..4), 0 before a turn is composed.
extern int NextPlayer;
// The game's identifier as written into the outgoing text.
extern std::string GameIdent;

// The start-up values of this subsystem's shared state: the outgoing record all spaces,
// `NextPlayer` 0 and `GameIdent` empty.
void ResetOutgoingState();
