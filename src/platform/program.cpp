#include "platform/program.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <utility>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/png_file.h"
#include "platform/sdl/sdl_backend.h"

namespace platform {
namespace {

std::unique_ptr<Backend>& InstalledBackend() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

// The generation of page 0 that the backend shows; empty when it shows nothing of ours yet.
std::optional<std::uint64_t>& PresentedGeneration() {
  static std::optional<std::uint64_t> generation;
  return generation;
}

void PrintFatalError(const FatalError& error) {
  std::cerr << "dropline: " << error.message;
  if (!error.path.empty()) std::cerr << ": " << error.path;
  std::cerr << std::endl;
}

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

void ShutdownBackend() {
  std::unique_ptr<Backend>& backend = InstalledBackend();
  if (!backend) return;
  try {
    backend->Shutdown();
  } catch (const FatalError& error) {
    PrintFatalError(error);
  } catch (const ProgramExit&) {
    // The run is over already; an exit asked for while closing down changes nothing.
  }
  backend.reset();
  ResetPresentation();
}

}  // namespace

int RunProgram(const std::function<void()>& body) {
  int status = 0;
  try {
    if (!InstalledBackend()) UseBackend(BackendFromEnvironment());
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

Backend& ActiveBackend() {
  std::unique_ptr<Backend>& backend = InstalledBackend();
  if (!backend) UseBackend(BackendFromEnvironment());
  return *backend;
}

void UseBackend(std::unique_ptr<Backend> backend) {
  InstalledBackend() = std::move(backend);
  ResetPresentation();
}

std::unique_ptr<Backend> BackendFromEnvironment() {
  if (std::getenv("DROPLINE_KEYS") != nullptr) return MakeHeadlessBackendFromEnvironment();
  return MakeSdlBackend();
}

void ResetPresentation() {
  PresentedGeneration().reset();
}

void PresentIfChanged() {
  Backend& backend = ActiveBackend();
  const EgaScreen& screen = Screen();
  std::optional<std::uint64_t>& presented = PresentedGeneration();
  if (presented == screen.generation) return;
  // A backend starts out showing black: a page that is still all black need not be sent, so
  // the first picture the window shows is the first one the program drew.
  if (!presented && std::all_of(screen.pages[0].begin(), screen.pages[0].end(),
                                [](std::uint8_t colour) { return colour == 0; })) {
    presented = screen.generation;
    return;
  }
  backend.Present(screen.pages[0]);
  presented = screen.generation;
}

}  // namespace platform
