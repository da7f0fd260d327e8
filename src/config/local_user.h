#pragma once

#include <string>
#include <string_view>

// The person who runs this installation, as the configuration's local-user record names them.

// 25 characters, 25 spaces when the configuration names nobody.
extern std::string LocalUserName;

// Sets `LocalUserName` from the first local-user record of the configuration.
void ReadLocalUserName();

// The name, right-trimmed, is the local user's, compared exactly. Nobody is the local user while
// the configuration names none: an empty name would otherwise match every empty player slot.
bool IsLocalUser(std::string_view name);
