#include "platform/program.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/dos_drive.h"
#include "platform/ega_screen.h"
#include "platform/help_page.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/music_parser.h"
#include "platform/record_file.h"
#include "platform/screen.h"
#include "platform/shown_text.h"
#include "platform/window_title.h"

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

}  // namespace

void PrintFatalError(const FatalError& error) {
  std::cerr << "dropline: " << ShownInMessage(error.message);
  if (!error.path.empty()) std::cerr << ": " << ShownInMessage(DosName(error.path));
  std::cerr << std::endl;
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

Backend& ActiveBackend() {
  std::unique_ptr<Backend>& backend = InstalledBackend();
  if (!backend) throw std::logic_error("no backend is installed (platform::UseBackend)");
  return *backend;
}

bool HasBackend() {
  return InstalledBackend() != nullptr;
}

void UseBackend(std::unique_ptr<Backend> backend) {
  InstalledBackend() = std::move(backend);
  ResetPresentation();
}

void ResetPlatformState() {
  // Without pixels the pages stay black (SetPixelsDrawn): only the rest of the screen is set as
  // at start-up, instead of clearing and copying two pages for every fuzz input.
  static const EgaScreen kStartUp{};
  EgaScreen& screen = Screen();
  if (PixelsDrawn()) {
    screen = kStartUp;
  } else {
    screen.cursor_row = kStartUp.cursor_row;
    screen.cursor_column = kStartUp.cursor_column;
    screen.text_colour = kStartUp.text_colour;
    screen.generation = kStartUp.generation;
  }
  Music().Reset();
  ResetHelpState();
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
  ResetWindowTitle();
  ResetKeyboardPolling();
}

void PresentIfChanged() {
  Backend& backend = ActiveBackend();
  const EgaScreen& screen = Screen();
  std::optional<std::uint64_t>& presented = PresentedGeneration();
  if (presented == screen.generation) return;
  // A backend starts out showing black: a page that is still all black need not be sent, so
  // the first picture the window shows is the first one the program drew.
  const Page& page = screen.pages[0];
  // All black: the first pixel is 0 and every pixel equals the one after it. Without pixels
  // (SetPixelsDrawn) the page stays black, and nothing is ever sent.
  if (!PixelsDrawn() || (!presented && page.front() == 0 &&
                         std::memcmp(page.data(), page.data() + 1, page.size() - 1) == 0)) {
    presented = screen.generation;
    return;
  }
  backend.Present(screen.pages[0]);
  presented = screen.generation;
}

}  // namespace platform
