#include "platform/runner/run_program.h"

#include <cstdlib>
#include <exception>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/interrupts.h"
#include "platform/png/png_file.h"
#include "platform/program.h"
#include "platform/sdl/sdl_backend.h"

namespace platform {
namespace {

// Saves page 0 where $DROPLINE_SCREENSHOT says. Returns false (after printing why) when the
// file could not be written.
bool SaveScreenshotIfAsked() {
  const char* path = std::getenv("DROPLINE_SCREENSHOT");
  if (path == nullptr || *path == '\0') return true;
  try {
    WritePagePng(path, Screen().pages[0]);
    return true;
  } catch (const FatalError& error) {
    PrintFatalError(error);
    return false;
  }
}

}  // namespace

int RunProgram(const std::function<void()>& body) {
  CatchInterrupts();
  int status = 0;
  try {
    if (!HasBackend()) UseBackend(BackendFromEnvironment());
    body();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const FatalError& error) {
    PrintFatalError(error);
    status = 1;
  } catch (const std::exception& error) {
    // Not a service fault, but the run still ends cleanly: screenshot, window closed.
    PrintFatalError(FatalError{error.what(), ""});
    status = 1;
  }
  if (!SaveScreenshotIfAsked()) status = 1;
  ShutdownBackend();
  return status;
}

std::unique_ptr<Backend> BackendFromEnvironment() {
  if (std::getenv("DROPLINE_KEYS") != nullptr) return MakeHeadlessBackendFromEnvironment();
  return MakeSdlBackend();
}

}  // namespace platform
