#include "config/play_settings.h"

#include "config/user_config.h"
#include "platform/ascii.h"

namespace zedade {

PlaySettings PlaySettings::fromConfiguration(const Configuration& configuration) {
  PlaySettings settings;
  // The rows' checks took only valid values; a value still out of reach keeps the default.
  if (const auto seconds = ascii::ParseDecimal(configuration.value("switch_after"), 15)) {
    settings.switchAfter = std::chrono::seconds(static_cast<long long>(*seconds));
  }
  const std::string autoSwitch = configuration.value("auto_switch");
  if (!autoSwitch.empty()) settings.autoSwitch = autoSwitch == "on";
  settings.history = configuration.value("history") != "off";
  return settings;
}

bool AutoSwitchOn(const PlaySettings& settings, std::optional<bool> remembered, bool hasPersonalLines) {
  if (remembered) return *remembered;
  if (settings.autoSwitch) return *settings.autoSwitch;
  return hasPersonalLines;
}

}  // namespace zedade
