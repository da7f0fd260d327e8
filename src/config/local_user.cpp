/*
 * Holds the local user's name with its padding, so IsLocalUser trims both sides before it compares
 * them.
 */
#include "config/local_user.h"

#include "config/config_file.h"
#include "platform/text.h"

std::string LocalUserName;

void ReadLocalUserName() {
  LocalUserName = ReadFirstRecordText(kLocalUserKind);
}

bool IsLocalUser(std::string_view name) {
  const std::string local = RightTrimmed(LocalUserName);
  return !local.empty() && RightTrimmed(name) == local;
}
