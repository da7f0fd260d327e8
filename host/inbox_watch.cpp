/*
 * Turns inotify events on Maildir directories into a plain wake-up: the events' contents are never
 * looked at, only their presence. Wait leaves them queued, so it keeps returning true at once
 * until Drain empties the descriptor.
 */
#include "host/inbox_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_error.h"

namespace drex_host {
namespace fs = std::filesystem;

InboxWatch::InboxWatch(const std::vector<fs::path>& maildirs)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!fd_.valid()) ThrowFileError("Cannot watch", maildirs.empty() ? "" : maildirs[0], errno);
  for (const fs::path& maildir : maildirs) {
    for (const char* sub : {"new", "cur"}) {
      const fs::path dir = maildir / sub;
      // A message appears under a new name: delivered (moved in) or renamed by a mail client.
      if (::inotify_add_watch(fd_.get(), dir.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE) <
          0) {
        ThrowFileError("Cannot watch", dir, errno);
      }
    }
  }
}

void InboxWatch::Drain() {
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read fails once the queue is empty, which ends the loop
  // instead of hanging.
  while (::read(fd_.get(), buffer, sizeof buffer) > 0) {
  }
}

bool InboxWatch::Wait(std::chrono::milliseconds timeout) {
  // Fixed once, so a signal cannot stretch the wait: 5000 ms interrupted after 2000 polls again
  // for about 3000.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Also keeps a negative count from poll, which would wait without limit. A zero timeout
    // returns false even with events queued.
    if (left.count() <= 0) return false;
    pollfd ready{fd_.get(), POLLIN, 0};
    const int got = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (got > 0) return true;
    if (got == 0) return false;
    if (errno != EINTR) throw HostError("Cannot wait for mail: poll failed");
  }
}

}  // namespace drex_host
