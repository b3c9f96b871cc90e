#include "platform/media_request.h"

#include <initializer_list>

#include "platform/ascii.h"
#include "platform/url.h"

namespace zedade {
namespace {

bool EndsWithAny(std::string_view path, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings) {
    if (path.size() > ending.size() && ascii::EqualsIgnoringCase(path.substr(path.size() - ending.size()), ending)) {
      return true;
    }
  }
  return false;
}

struct PathAndQuery {
  std::string_view path;
  std::string_view query;
};

// The path and the query of "scheme://host/path?query#fragment"; the host is no part of the path.
PathAndQuery PartsOf(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const size_t scheme = url.find("://");
  const size_t path = url.find_first_of("/?", scheme == std::string_view::npos ? 0 : scheme + 3);
  if (path == std::string_view::npos) return {};
  const size_t query = url.find('?', path);
  if (query == std::string_view::npos) return {url.substr(path), {}};
  return {url.substr(path, query - path), url.substr(query + 1)};
}

bool NamesByteRange(std::string_view query) {
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const std::string_view key = pair.substr(0, pair.find('='));
    if (ascii::EqualsIgnoringCase(key, "range") || ascii::EqualsIgnoringCase(key, "bytes")) return true;
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return false;
}

// Whether `url` lies in the folder of `manifest` (whose path ends in a file name) or below it.
bool IsUnderFolderOf(std::string_view url, std::string_view manifest) {
  manifest = manifest.substr(0, manifest.find_first_of("?#"));
  return url.starts_with(manifest.substr(0, manifest.rfind('/') + 1));
}

}  // namespace

std::optional<MediaKind> MediaKindOf(std::string_view url, bool mediaElement) {
  const PathAndQuery parts = PartsOf(url);
  if (EndsWithAny(parts.path, {".m3u8", ".mpd"})) return MediaKind::Manifest;
  if (mediaElement || EndsWithAny(parts.path, {".mp4", ".flv", ".webm"})) {
    return NamesByteRange(parts.query) ? MediaKind::Segment : MediaKind::File;
  }
  if (EndsWithAny(parts.path, {".ts", ".m4s"})) return MediaKind::Segment;
  return std::nullopt;
}

bool MayHandOver(std::string_view url) {
  const std::string scheme = url::SchemeOf(url);
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = url.substr(scheme.size() + 3);
  return !rest.empty() && rest.front() != '/';  // it names a host
}

void StreamChoice::add(MediaStream stream, MediaKind kind) {
  if (!MayHandOver(stream.url)) return;
  for (std::optional<MediaStream>& latest : m_latest) {
    if (latest && latest->page != stream.page) latest.reset();
  }
  std::optional<MediaStream>& latest = m_latest[static_cast<size_t>(kind)];
  if (kind == MediaKind::Manifest && latest && IsUnderFolderOf(stream.url, latest->url)) return;
  latest = std::move(stream);
}

const std::optional<MediaStream>& StreamChoice::chosen() const {
  for (const std::optional<MediaStream>& latest : m_latest) {
    if (latest) return latest;
  }
  return m_latest.back();  // empty, as every one is
}

}  // namespace zedade
