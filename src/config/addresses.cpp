#include "config/addresses.h"

#include <stdexcept>

#include "config/build_config.h"
#include "config/user_config.h"

namespace zedade {
namespace {

std::string expand(std::string_view form, std::string_view value) {
  std::string out(form);
  if (const size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace

std::string Addresses::contactLink() const {
  return "tencent://message/?uin=" + contactNumber + "&Site=" + contactSiteUrl + "&Menu=yes";
}

Addresses Addresses::fromConfiguration(const Configuration& configuration) {
  const auto find = [&](std::string_view key) -> const EffectiveSetting& {
    for (const EffectiveSetting& setting : configuration.settings) {
      if (setting.row->key == key) return setting;
    }
    throw std::logic_error("no setting " + std::string(key));
  };
  // A row's value in its form, or the value of a row that replaces it when that one is given (a
  // button's whole line over its host).
  const auto use = [&](std::string_view key) {
    for (const EffectiveSetting& setting : configuration.settings) {
      if (setting.row->replacesKey == key && !setting.value.empty()) return expand(setting.row->form, setting.value);
    }
    const EffectiveSetting& setting = find(key);
    return expand(setting.row->form, setting.value);
  };
  Addresses a;
  for (const AddressFieldRow& row : kAddressFieldRows) a.*row.field = use(row.key);
  size_t site = 1;
  for (const EffectiveSetting& setting : configuration.settings) {
    if (setting.row->key.starts_with("site_") && site < a.sites.size()) {
      a.sites[site++] = expand(setting.row->form, setting.value);
    }
  }
  return a;
}

Addresses Addresses::fromBuild() { return fromConfiguration(ConfigurationFromText(kBuiltInSettings, "", "")); }

std::string StandInConfiguration(const std::string& hostPort) {
  std::string text;
  for (const StandInRow& row : kStandInRows) text += std::string(row.key) + " = " + expand(row.value, hostPort) + "\n";
  return text;
}

Addresses Addresses::onHost(const std::string& hostPort) {
  return fromConfiguration(ConfigurationFromText(kBuiltInSettings, "stand-in", StandInConfiguration(hostPort)));
}

}  // namespace zedade
