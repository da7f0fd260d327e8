#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/posix_file.h"

// Waiting for mail without polling the disk: inotify watches on the new/ and cur/ of Maildirs,
// so that a turn an MTA delivers a moment later wakes the host at once.
namespace drex_host {

class InboxWatch {
 public:
  // Watches the Maildirs from now on; what arrives before the next Wait is not missed.
  explicit InboxWatch(const std::vector<std::filesystem::path>& maildirs);

  // Forgets what has arrived so far: call it before looking at the inboxes.
  void Drain();
  // Waits until something arrives in one of the Maildirs or the time is up; false when it is.
  bool Wait(std::chrono::milliseconds timeout);
  // Readable when something has arrived: for a program's own poll or main loop.
  int fd() const { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
};

}  // namespace drex_host
