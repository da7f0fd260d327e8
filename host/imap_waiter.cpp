/*
 * Splits the wait in two: the constructor forks a child that holds the blocking IMAP session, and
 * the caller keeps the read end of a pipe. Bytes flow one way, from tell() in the child to Drain()
 * here. The destructor stops the child and reaps it.
 */
#include "host/imap_waiter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/host_error.h"
#include "host/mail_access.h"
#include "host/mail_account.h"

namespace drex_host {

namespace {

// A look at the folder at least this often, IDLE or not; and the first wait after a failure.
constexpr std::chrono::seconds kPollSeconds{60};
constexpr std::chrono::seconds kLongestRetry{15 * 60};

// The waiting process: never returns.
[[noreturn]] void WaitForever(const HostSettings& settings, const Password& password, int out) {
  // Doubles with each failed round: 60, 120, 240, 480, then 900 s, as 960 is over the cap.
  std::chrono::seconds retry = kPollSeconds;
  const auto tell = [out] {
    const char change = 'c';
    // The watch has gone (EPIPE): so does this process.
    if (::write(out, &change, 1) < 0 && errno != EAGAIN && errno != EINTR) ::_exit(0);
  };
  for (;;) {
    try {
      ImapFolder folder = ImapFolder::Open(*settings.imap, password, AccountTls(settings));
      // An open that succeeds ends the run of failures, so a later break starts at 60 s again.
      retry = kPollSeconds;
      for (;;) {
        folder.WaitForChange(kPollSeconds);
        tell();
      }
    } catch (const HostError& error) {
      std::fprintf(stderr, "drex-host: %s; waiting for the folder again in %lld s\n", error.what(),
                   static_cast<long long>(retry.count()));
      std::fflush(stderr);
    }
    std::this_thread::sleep_for(retry);
    tell();  // what came meanwhile
    retry = std::min(retry * 2, kLongestRetry);
  }
}

}  // namespace

ImapWaiter::ImapWaiter(const HostSettings& settings) {
  if (!settings.imap) throw HostError("The settings name no IMAP folder to wait for");
  // Fetched before the fork, so the child inherits it and a failure here still reaches the caller
  // as an exception.
  const Password& password = AccountPassword(settings, *settings.imap);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw HostError("Cannot wait for the IMAP folder: no pipe");
  read_ = platform::UniqueFd(fds[0]);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(fds[1]);
    throw HostError("Cannot wait for the IMAP folder: fork failed");
  }
  if (pid_ == 0) {
    // Ends with the watch, however the watch ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died before prctl took effect, no signal would come; a changed parent id
    // shows that case.
    if (::getppid() != parent) ::_exit(0);
    ::close(fds[0]);
    WaitForever(settings, password, fds[1]);
  }
  ::close(fds[1]);
  ::fcntl(read_.get(), F_SETFL, O_NONBLOCK);
}

ImapWaiter::~ImapWaiter() {
  // kill() with 0 or -1 would reach a whole group or every process it may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool ImapWaiter::Drain() {
  char buffer[64];
  ssize_t got = 0;
  // The read end does not block: an empty pipe ends the loop with -1, and a closed write end with
  // 0.
  while ((got = ::read(read_.get(), buffer, sizeof buffer)) > 0) {
  }
  return got != 0;
}

}  // namespace drex_host
