#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zedade {

// What a media request fetches.
enum class MediaKind {
  Manifest,  // a playlist naming the stream's parts: .m3u8, .mpd
  File,      // a whole file that plays alone: .mp4, .flv, .webm, or a media element's own source
  Segment,   // a part of a stream: .ts, .m4s, or a byte range of a file
};

// The kind of a request for `url` (a whole address), judged by its path's ending (in any letter
// case) and its query; `mediaElement`: a video or audio element asked for it. None: not media.
// The engine shows a page's watch no request headers, so a byte range is seen only where the
// address names it (a query key `range` or `bytes`); a file fetched piece by piece with Range
// headers keeps its own address, and stays that file.
std::optional<MediaKind> MediaKindOf(std::string_view url, bool mediaElement);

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

// The streams of one page, and the one a player can play from the start: the latest manifest,
// else the latest whole file, else the latest segment. A manifest under the folder of the one kept
// leaves that one kept: a master playlist's media playlists follow it, and the master lets the
// player choose the quality. A stream that may not be handed over is left out, so a media element
// playing a blob: (a script feeding it) is judged by what the page fetched. A stream of another
// page than the one before starts afresh.
class StreamChoice {
 public:
  void add(MediaStream stream, MediaKind kind);
  const std::optional<MediaStream>& chosen() const;

 private:
  std::array<std::optional<MediaStream>, 3> m_latest;  // by MediaKind, in order of preference
};

}  // namespace zedade
