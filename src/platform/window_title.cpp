/*
 * Builds the window title and passes it to the backend only when it differs from the one last
 * shown, which is kept in a single static string.
 */
#include "platform/window_title.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/log_file.h"
#include "platform/program.h"

namespace platform {
namespace {

std::string& ShownTitle() {
  // Starts as the plain title, so naming no state at first sends nothing.
  static std::string title(kProgramTitle);
  return title;
}

}  // namespace

std::string WindowTitle(std::string_view state) {
  std::string title(kProgramTitle);
  if (!state.empty()) title += " - " + Utf8FromCp437(state);
  return title;
}

void ResetWindowTitle() {
  ShownTitle() = kProgramTitle;
}

}  // namespace platform

void ShowInTitle(std::string_view state) {
  std::string title = platform::WindowTitle(state);
  std::string& shown = platform::ShownTitle();
  if (title == shown) return;
  if (const char* log_path = platform::LogPath("DROPLINE_TITLE_LOG")) {
    platform::AppendLogLine(log_path, title);
  }
  platform::ActiveBackend().SetTitle(title);
  // Moved last, since the log and the backend still need the title.
  shown = std::move(title);
}
