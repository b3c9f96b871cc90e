#pragma once

#include <string>

#include "platform/media_request.h"

namespace zedade {

// Starts `player` (a name looked up on PATH, or a path) on the stream as a process of its own, with
// ExternalPlayerArguments as its argument list, never through a shell. A stream that may not be
// handed over is refused (false). When the player cannot be started, a box says which program, why
// (missing, or there but not runnable) and what to do, and the result is false.
bool StartExternalPlayer(const std::string& player, const MediaStream& stream);

}  // namespace zedade
