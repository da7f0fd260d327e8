#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// The window, audio and keyboard backend. Throws FatalError with a plain message when no
// window can be opened; plays on silently when no audio device opens.
std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform
