#pragma once

// SIGTERM, SIGINT and SIGHUP: a run that is asked to stop ends the normal way, and no file it was
// writing is left half-made.
namespace platform {

// Installs the handlers, leaving alone a signal that the program was started with ignored
// (nohup, a background job). A signal is only noted, and the run ends at its next wait for a
// key or the clock (EndRunIfInterrupted), so the screenshot is saved and the window closed as at
// any end. A second signal before that ends the process at once, removing the temporary file of
// a write in progress (see NoteTemporaryFile) first.
void CatchInterrupts();

// The signal that asked the run to stop and has not been acted on, or 0.
int PendingInterrupt();

// Forgets a pending signal (a new run starts without one).
void ClearPendingInterrupt();

// Ends the run with ProgramExit{128 + signal} when a signal is pending, saying which on
// standard error.
void EndRunIfInterrupted();

// The temporary file being written now (one at a time), and its end. The path is copied; one
// longer than the host allows is not noted.
void NoteTemporaryFile(const char* path);
void ForgetTemporaryFile();

// A descriptor (non-blocking) that gets one byte when a signal is noted, so that a wait which
// signals do not end (the window's wait for an event) can be woken; -1 for none.
void SetInterruptWakeDescriptor(int fd);

}  // namespace platform
