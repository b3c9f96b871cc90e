#include "app/instance_key.h"

namespace zedade {
namespace {

// An X display is host:display.screen; the screen does not make another display.
std::string_view withoutScreen(std::string_view display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return display;
  const size_t dot = display.find('.', colon);
  return dot == std::string_view::npos ? display : display.substr(0, dot);
}

// A file name keeps letters, digits, '-', '.' and '_'; anything else (':' and '/' among them)
// becomes '_', so a display name never reaches another folder.
std::string fileNamePart(std::string_view text) {
  std::string part;
  for (const char c : text) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    part += plain ? c : '_';
  }
  return part;
}

}  // namespace

std::string InstanceSocketName(std::string_view platform, std::string_view x11Display,
                               std::string_view waylandDisplay) {
  std::string_view display;
  if (platform == "xcb") {
    display = withoutScreen(x11Display);
  } else if (platform.starts_with("wayland")) {
    display = waylandDisplay.empty() ? std::string_view("wayland-0") : waylandDisplay;
  }
  // Without a display of its own (an off-screen platform) the platform's name is the key.
  const std::string where = display.empty() ? std::string(platform) : std::string(display);
  return "zedade-" + fileNamePart(where) + ".socket";
}

}  // namespace zedade
