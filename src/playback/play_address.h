#pragma once

#include <string>

#include "config/line_address.h"
#include "platform/text.h"

namespace zedade {

// A parsing service's play address: its line's prefix immediately followed by the video page
// address, which is used unchanged (not trimmed, checked or encoded); or, for a line with "{url}",
// the line with the page address in its place.
inline Text PlayAddress(const std::string& line, const Text& pageAddress) { return LinePlayAddress(line, pageAddress); }

}  // namespace zedade
