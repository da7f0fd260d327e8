#pragma once

#include <string>
#include <string_view>

// The four player slots on the right of the board screen: face pictures and names in glyphs.

// The name of the person who runs this installation: 25 characters, 25 spaces when the
// configuration names nobody.
extern std::string LocalUserName;

// Draws faces and names of slots 1..4 on page 0 and sets each slot's `takingPart` from its name.
void ShowPlayerPanel();

// Sets `LocalUserName` from the first local-user record of the configuration.
void ReadLocalUserName();

// The name, right-trimmed, is the local user's, compared exactly. Nobody is the local user while
// the configuration names none: an empty name would otherwise match every empty player slot.
bool IsLocalUser(std::string_view name);
