#include "platform/program.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <utility>

#include "platform/dos_drive.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/music_parser.h"
#include "platform/png_file.h"
#include "platform/record_file.h"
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
  std::cerr << "dropline: " << ShownInMessage(error.message);
  if (!error.path.empty()) std::cerr << ": " << ShownInMessage(DosName(error.path));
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

std::string EscapedBytes(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ShownInMessage(std::string_view text) {
  // Head and tail of a long text: the tail of a path holds its file name.
  constexpr std::size_t kMaxShown = 120;
  constexpr std::size_t kHead = 56;
  constexpr std::string_view kGap = "...";
  const std::string shown = EscapedBytes(text);
  if (shown.size() <= kMaxShown) return shown;
  const std::size_t tail = kMaxShown - kHead - kGap.size();
  return shown.substr(0, kHead) + std::string(kGap) + shown.substr(shown.size() - tail);
}

int RunProgram(const std::function<void()>& body) {
  CatchInterrupts();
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

void ResetPlatformState() {
  Screen() = EgaScreen{};
  Music().Reset();
  ResetPresentation();
  try {
    RecordFile::CloseAll();
  } catch (const FatalError&) {
    // Files left open by an earlier run's fault: nothing of them is wanted any more.
  }
  ClearPendingInterrupt();
}

void ResetPresentation() {
  PresentedGeneration().reset();
  ResetKeyboardPolling();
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
