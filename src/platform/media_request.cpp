#include "platform/media_request.h"

#include "platform/ascii.h"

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

}  // namespace zedade
