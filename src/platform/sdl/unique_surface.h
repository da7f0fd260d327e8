#pragma once

#include <SDL.h>

#include <memory>

namespace platform {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
// An SDL surface the program made, freed with it.
using UniqueSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace platform
