#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// X's input method (which gives name entry its dead keys and Compose sequences) parses the
// locale's table of compose sequences when the window system starts: about 10 ms of a 50 ms
// start-up. libX11 keeps the parsed table in a cache and maps it in at the next start, but only
// in the directory XCOMPOSECACHE names, or in ~/.compose-cache when that exists. When neither
// is there, and the run may open an X window (DISPLAY is set), this names the game's own cache
// directory ($XDG_CACHE_HOME/dropline/compose, private to the user) for this process, before
// the video system starts. A directory that cannot be made leaves everything as it was: the
// table is then parsed as before. libX11 writes no cache for root.
// Returns the directory named, or nullopt when nothing was changed.
std::optional<std::filesystem::path> OfferComposeCache();

}  // namespace platform
