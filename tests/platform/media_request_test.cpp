// Which stream of a page is handed to a player: the kinds of media requests, and the choice over a
// page's sequence of them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/media_request.h"

namespace zedade {
namespace {

// Each row gives an address, whether a media element made the request, and the kind expected,
// where nullopt means not media at all. The rows pin down these rules. Only the path's last
// extension counts, in any case. A query key named exactly range or bytes, in any case, turns a
// file into a segment, while arrange or rangex do not. An element's own request is a file even
// with no known extension.
TEST(MediaKind, FromThePathsEndingTheQueryAndWhoAsked) {
  struct Row {
    const char* url;
    bool element;
    std::optional<MediaKind> kind;
  };
  const Row rows[] = {
      {"http://h/a/index.m3u8", false, MediaKind::Manifest},
      {"http://h/live/MASTER.M3U8?token=1#t=3", false, MediaKind::Manifest},
      {"https://h/dash/manifest.mpd", false, MediaKind::Manifest},
      {"http://h/v.mp4", false, MediaKind::File},
      {"http://h/v.FLV?sign=abc", false, MediaKind::File},
      {"http://h/v.webm", false, MediaKind::File},
      {"http://h/play?id=7", true, MediaKind::File},  // a media element's own source, whatever its name
      {"http://h/v.mp4?range=0-65535", false, MediaKind::Segment},
      {"http://h/v.mp4?x=1&Bytes=100-200", false, MediaKind::Segment},
      {"http://h/play?id=7&range=0-99", true, MediaKind::Segment},
      {"http://h/v.mp4?arrange=1&rangex=2", false, MediaKind::File},
      {"http://h/seg-1.ts", false, MediaKind::Segment},
      {"http://h/c/1.M4S?n=2", false, MediaKind::Segment},
      {"http://h/", false, std::nullopt},
      {"http://h/index.html", false, std::nullopt},
      {"http://h/a.mp4/", false, std::nullopt},
      {"http://h/mp4", false, std::nullopt},
      {"http://h/a.tsx", false, std::nullopt},
      {"http://h/.ts.js", false, std::nullopt},
      {"http://h/page?next=/v.mp4", false, std::nullopt},  // the query names it, the path does not
      {"http://h/page#/v.m3u8", false, std::nullopt},
      {"http://cdn.ts", false, std::nullopt},  // a host, not a path
      {"http://cdn.ts?x=1", false, std::nullopt},
      {"", false, std::nullopt},
  };
  // The address is streamed into the failure message so a failing row names itself.
  for (const Row& row : rows) EXPECT_EQ(MediaKindOf(row.url, row.element), row.kind) << row.url;
}

// Each request as a page's watch reports it: the address, and whether a media element asked.
struct Request {
  std::string url;
  bool element = false;
  // Every request defaults to the same page, so only a row that sets another page tests a change
  // of page.
  std::string page = "http://site.example/watch/1.html";
};

// Classifies each request with MediaKindOf and feeds only the classified ones, in order, to one
// StreamChoice. It returns the address the choice settles on, or nullopt when it holds none. Every
// request carries the same agent text.
std::optional<std::string> Chosen(const std::vector<Request>& requests) {
  StreamChoice choice;
  for (const Request& request : requests) {
    // Requests MediaKindOf rejects never reach the choice, so the choice only weighs media.
    if (const std::optional<MediaKind> kind = MediaKindOf(request.url, request.element)) {
      choice.add({request.url, request.page, "Agent"}, *kind);
    }
  }
  if (!choice.chosen()) return std::nullopt;
  return choice.chosen()->url;
}

// The rows expect that a playlist outranks a later file and a file outranks later segments. A
// later playlist replaces an earlier one only from another folder: ep1/index.m3u8 then
// ep2/index.m3u8 ends on ep2, while v/master.m3u8 then v/720p/index.m3u8 stays on master. Among
// segments alone the latest wins. file: and data: addresses are never chosen, and a request from
// another page drops what the earlier page had.
TEST(StreamChoice, TheStreamAPlayerCanPlayFromTheStart) {
  const std::string cdn = "https://cdn.example/";
  struct Row {
    const char* what;
    std::vector<Request> requests;
    std::optional<std::string> chosen;
  };
  const Row rows[] = {
      {"nothing", {}, std::nullopt},
      {"a playlist, then its segments",
       {{cdn + "v/index.m3u8"}, {cdn + "v/seg-0.ts"}, {cdn + "v/seg-1.ts"}, {cdn + "v/seg-2.ts"}},
       cdn + "v/index.m3u8"},
      {"a master playlist, then media playlists and segments",
       {{cdn + "v/master.m3u8"}, {cdn + "v/720p/index.m3u8"}, {cdn + "v/720p/0.ts"}},
       cdn + "v/master.m3u8"},
      {"a master playlist, then media playlists beside it",
       {{cdn + "v/master.m3u8?sign=1"}, {cdn + "v/index_720.m3u8"}, {cdn + "v/index_720_0.ts"}},
       cdn + "v/master.m3u8?sign=1"},
      {"a playlist in another folder replaces the one before",
       {{cdn + "ep1/index.m3u8"}, {cdn + "ep1/0.ts"}, {cdn + "ep2/index.m3u8"}, {cdn + "ep2/0.ts"}},
       cdn + "ep2/index.m3u8"},
      {"a file fetched by ranges", {{cdn + "v.mp4", true}, {cdn + "v.mp4", true}, {cdn + "v.mp4", true}}, cdn + "v.mp4"},
      {"a file, then byte ranges named in addresses",
       {{cdn + "v.mp4"}, {cdn + "v.mp4?range=0-999"}, {cdn + "v.mp4?range=1000-1999"}},
       cdn + "v.mp4"},
      {"segments only", {{cdn + "seg-7.ts"}, {cdn + "seg-8.ts"}}, cdn + "seg-8.ts"},
      {"a blob: element fed from a playlist",
       {{cdn + "v/index.m3u8"}, {"blob:http://site.example/8f3c", true}, {cdn + "v/seg-0.ts"}},
       cdn + "v/index.m3u8"},
      {"a blob: element fed from fragments", {{cdn + "a.m4s"}, {"blob:http://site.example/8f3c", true}}, cdn + "a.m4s"},
      {"a playlist wins over a later file", {{cdn + "v/index.m3u8"}, {cdn + "ad.mp4", true}}, cdn + "v/index.m3u8"},
      {"a file wins over later segments", {{cdn + "v.flv"}, {cdn + "x/1.ts"}}, cdn + "v.flv"},
      {"local addresses are never chosen",
       {{cdn + "seg-1.ts"}, {"file:///tmp/v.m3u8"}, {"data:video/mp4;base64,AAAA", true}},
       cdn + "seg-1.ts"},
      {"another page starts afresh",
       {{cdn + "old/index.m3u8", false, "http://site.example/watch/1.html"},
        {cdn + "new/seg-0.ts", false, "http://site.example/watch/2.html"}},
       cdn + "new/seg-0.ts"},
  };
  // The row's what text names the failing row.
  for (const Row& row : rows) EXPECT_EQ(Chosen(row.requests), row.chosen) << row.what;
}

}  // namespace
}  // namespace zedade
