#pragma once

#include <string>
#include <string_view>

namespace zedade {

// Whether a request for `path` (an address's path, without its query) fetches a video or audio
// stream by its name: it ends in .m3u8, .mp4, .flv, .ts, .m4s or .mpd, in any letter case.
bool IsStreamPath(std::string_view path);

// A stream a page asked for: its address, the address of the page that asked (the top frame's),
// and the browser's user agent. Nothing else of the request is kept.
struct MediaStream {
  std::string url;
  std::string page;
  std::string userAgent;

  bool operator==(const MediaStream&) const = default;
};

// Whether a stream's address may be handed to another program: an http or https address only,
// never a local file, an inline data: address or a page's own blob:.
bool MayHandOver(std::string_view url);

}  // namespace zedade
