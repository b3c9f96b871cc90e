#include "platform/media_request.h"

#include "platform/ascii.h"
#include "platform/url.h"

namespace zedade {

bool IsStreamPath(std::string_view path) {
  static constexpr std::string_view kEndings[] = {".m3u8", ".mp4", ".flv", ".ts", ".m4s", ".mpd"};
  for (std::string_view ending : kEndings) {
    if (path.size() > ending.size() && ascii::EqualsIgnoringCase(path.substr(path.size() - ending.size()), ending)) {
      return true;
    }
  }
  return false;
}

bool MayHandOver(std::string_view url) {
  const std::string scheme = url::SchemeOf(url);
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = url.substr(scheme.size() + 3);
  return !rest.empty() && rest.front() != '/';  // it names a host
}

}  // namespace zedade
