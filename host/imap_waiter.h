#pragma once

#include <sys/types.h>

#include "host/host_settings.h"
#include "platform/posix_file.h"

// Waiting for the installation's IMAP folder to change: IDLE where the server has it, a look
// once a minute where it has not (and after each minute of IDLE too, should a change go
// unannounced). A session waiting in IDLE blocks, so it waits in a process of its own, which
// writes a byte to a pipe each time the folder may have changed; the caller's main loop watches
// the pipe and scans the inbox (which brings the copies of the folder's turns up to date).
namespace drex_host {

class ImapWaiter {
 public:
  // Obtains the account's password here (once for the process; the waiting process shares it)
  // and starts waiting. The waiting process names each failure of the server on standard error
  // and tries again, a minute later at first, up to a quarter of an hour apart.
  explicit ImapWaiter(const HostSettings& settings);
  ~ImapWaiter();
  ImapWaiter(const ImapWaiter&) = delete;
  ImapWaiter& operator=(const ImapWaiter&) = delete;

  // Readable when the folder may have changed.
  int fd() const { return read_.get(); }
  // Forgets the changes told so far: call it before scanning the inbox. False once the waiting
  // process has ended (it never does unless it is killed).
  bool Drain();

 private:
  pid_t pid_ = -1;
  platform::UniqueFd read_;
};

}  // namespace drex_host
