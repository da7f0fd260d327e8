#include "platform/interrupts.h"

#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "platform/errors.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalExitBase = 128;  // the shell's convention for a run ended by a signal

volatile std::sig_atomic_t pending_signal = 0;
// The temporary file of the write in progress; only read by the handler when `temporary_noted`.
char temporary_path[PATH_MAX];
volatile std::sig_atomic_t temporary_noted = 0;
// Written to when a signal is noted, to wake a wait that does not see signals (-1: none).
volatile std::sig_atomic_t wake_descriptor = -1;

// Only async-signal-safe calls here: write, unlink, signal, raise.
void OnInterrupt(int signal_number) {
  if (pending_signal == 0) {
    pending_signal = signal_number;
    if (const int fd = wake_descriptor; fd >= 0) {
      const int saved_errno = errno;
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
      errno = saved_errno;
    }
    return;
  }
  if (temporary_noted != 0) ::unlink(temporary_path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read that waits (a key script on a pipe) comes back to look at the signal.
  action.sa_flags = 0;
  for (const int signal_number : kSignals) {
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    struct sigaction inherited {};
    if (::sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

int PendingInterrupt() {
  return pending_signal;
}

void ClearPendingInterrupt() {
  pending_signal = 0;
}

void EndRunIfInterrupted() {
  const int signal_number = pending_signal;
  if (signal_number == 0) return;
  std::cerr << "dropline: stopped by signal " << signal_number << " (" << ::strsignal(signal_number)
            << ")" << std::endl;
  throw ProgramExit{kSignalExitBase + signal_number};
}

void NoteTemporaryFile(const char* path) {
  temporary_noted = 0;
  if (::strlen(path) >= sizeof temporary_path) return;
  ::strcpy(temporary_path, path);
  temporary_noted = 1;
}

void ForgetTemporaryFile() {
  temporary_noted = 0;
}

void SetInterruptWakeDescriptor(int fd) {
  wake_descriptor = fd;
}

}  // namespace platform
