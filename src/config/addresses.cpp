#include "config/addresses.h"

#include <stdexcept>

#include "config/build_config.h"
#include "config/user_config.h"

namespace zedade {
namespace {

std::string expand(std::string_view form, const std::string& value) {
  std::string out(form);
  if (const size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

constexpr size_t siteRowCount() {
  size_t count = 0;
  for (const SettingRow& row : kBuiltInSettings) count += row.key.starts_with("site_") ? 1 : 0;
  return count;
}
static_assert(siteRowCount() == 16, "the site tree has sixteen entries: one SITE_* row each");

}  // namespace

std::string Addresses::contactLink() const {
  return "tencent://message/?uin=" + contactNumber + "&Site=" + contactSiteUrl + "&Menu=yes";
}

Addresses Addresses::fromConfiguration(const Configuration& configuration) {
  const auto use = [&](std::string_view key) {
    for (const EffectiveSetting& setting : configuration.settings) {
      if (setting.row->key == key) return expand(setting.row->form, setting.value);
    }
    throw std::logic_error("no setting " + std::string(key));
  };
  // A button's whole line when one is set, else the address built from its host.
  const auto line = [&](std::string_view wholeKey, std::string_view hostKey) {
    const std::string whole = configuration.value(wholeKey);
    return whole.empty() ? use(hostKey) : whole;
  };
  Addresses a;
  a.universalParser = line("universal_parser", "universal_parser_host");
  a.spareParser = line("spare_parser", "spare_parser_host");
  a.backupParser = line("backup_parser", "backup_parser_host");
  a.fullParser = line("full_parser", "full_parser_host");
  a.announcementUrl = use("announcement_url");
  a.officialSiteUrl = use("official_site_url");
  a.contactNumber = use("contact_number");
  a.contactSiteUrl = use("contact_site_url");
  a.startVideoPage = use("youku_video_host");
  a.externalPlayer = use("external_player");
  size_t site = 1;
  for (const EffectiveSetting& setting : configuration.settings) {
    if (setting.row->key.starts_with("site_") && site < a.sites.size()) {
      a.sites[site++] = expand(setting.row->form, setting.value);
    }
  }
  a.updatePublicKey = std::string(BuiltInValue("update_public_key"));
  return a;
}

Addresses Addresses::fromBuild() { return fromConfiguration(ConfigurationFromText(kBuiltInSettings, "", "")); }

std::string StandInConfiguration(const std::string& hostPort) {
  return "universal_parser_host = " + hostPort + "\n" + "spare_parser_host = " + hostPort + "\n" +
         "backup_parser_host = " + hostPort + "\n" + "full_parser_host = " + hostPort + "\n" +
         "announcement_url = http://" + hostPort + "/announcement.html\n" + "official_site_url = http://" + hostPort +
         "/official/\n" + "contact_site_url = http://" + hostPort + "/\n" + "youku_video_host = " + hostPort + "\n";
}

Addresses Addresses::onHost(const std::string& hostPort) {
  return fromConfiguration(ConfigurationFromText(kBuiltInSettings, "stand-in", StandInConfiguration(hostPort)));
}

}  // namespace zedade
