#pragma once

#include <string>
#include <string_view>

namespace zedade {

// The name of the socket through which a second start of the program finds the running copy: one
// per display, inside the user's own runtime folder. `platform` is the window system's name as the
// GUI toolkit gives it ("xcb", "wayland", ...), the displays are the environment's DISPLAY and
// WAYLAND_DISPLAY. Two names for the same X display (":0" and ":0.0") give the same key.
std::string InstanceSocketName(std::string_view platform, std::string_view x11Display, std::string_view waylandDisplay);

}  // namespace zedade
