#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/media_request.h"

namespace zedade {

// The external player's arguments for a stream, each one argument of its own (the program is
// started without a shell, so nothing in them is interpreted):
//   --referrer=<page> --user-agent=<agent> --force-window=immediate -- <stream>
// The "--" ends the options, so a stream address cannot pass for one.
std::vector<std::string> ExternalPlayerArguments(const MediaStream& stream);

// Why the player could not be started.
enum class PlayerTrouble {
  Missing,      // no such file, or no such name on PATH
  NotRunnable,  // the file is there but cannot be run (not executable, a folder, not a program)
};

// What the box says when the player cannot be started (UTF-8): which program, why, and what to do.
std::string PlayerTroubleText(std::string_view player, PlayerTrouble trouble);

}  // namespace zedade
