#pragma once

#include <string_view>

namespace zedade {

// Whether a request for `path` (an address's path, without its query) fetches a video or audio
// stream by its name: it ends in .m3u8, .mp4, .flv, .ts, .m4s or .mpd, in any letter case.
bool IsStreamPath(std::string_view path);

}  // namespace zedade
