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

// What the box says when the player cannot be started (UTF-8): which program is missing and how to
// get it.
std::string MissingPlayerText(std::string_view player);

}  // namespace zedade
