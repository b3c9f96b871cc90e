#pragma once

#include <chrono>
#include <optional>

namespace zedade {

struct Configuration;

// The configuration file's keys for playing, as values (their rows: cmake/Addresses.cmake).
struct PlaySettings {
  std::chrono::seconds switchAfter{8};  // switch_after: how long a loaded page may go without asking for video
  std::optional<bool> autoSwitch;       // auto_switch; none when not set
  bool history = true;                  // history

  static PlaySettings fromConfiguration(const Configuration& configuration);
};

// Whether a play moves on to the next line by itself: the person's last choice in the line menu
// (`remembered`) when one was made, else the file's auto_switch, else on exactly when the personal
// list has a line, so that without a personal list a press plays its own line only.
bool AutoSwitchOn(const PlaySettings& settings, std::optional<bool> remembered, bool hasPersonalLines);

}  // namespace zedade
