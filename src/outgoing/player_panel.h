#pragma once

#include <string>

// The four player slots on the right of the board screen: face pictures and names in glyphs.

// The name of the person who runs this installation: 25 characters, 25 spaces when the
// configuration names nobody.
extern std::string LocalUserName;

// Draws faces and names of slots 1..4 on page 0 and sets each slot's `takingPart` from its name.
void ShowPlayerPanel();

// Sets `LocalUserName` from the first local-user record of the configuration.
void ReadLocalUserName();

// The start-up values of this subsystem's shared state: `LocalUserName` 25 spaces.
void ResetOutgoingState();
