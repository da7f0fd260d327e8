#pragma once

#include <string>
#include <string_view>

// The window's title: the program's name, and what the game is doing ("Dropline - ANN's turn").

namespace platform {

// The title a new window has, and the start of every other one.
inline constexpr std::string_view kProgramTitle = "Dropline";

// The title as the window shows it: "Dropline", or "Dropline - " and the state, the state's code
// page 437 bytes as the screen's font draws them (UTF-8).
std::string WindowTitle(std::string_view state);

// Forgets the title shown: the next window shows kProgramTitle. Part of the presentation's reset.
void ResetWindowTitle();

}  // namespace platform

// Names the state in the window's title ("" for none: "Dropline" alone). A title already shown is
// not given again; each new one is appended to $DROPLINE_TITLE_LOG when that is set.
void ShowInTitle(std::string_view state);
