#include "config/line_address.h"

#include "config/setting_check.h"
#include "platform/url.h"

namespace zedade {

std::optional<std::string> ProblemWithLineAddress(std::string_view address) {
  const size_t placeholder = address.find(kPageAddressPlaceholder);
  const bool isTemplate = placeholder != std::string_view::npos;
  if (isTemplate && address.find(kPageAddressPlaceholder, placeholder + 1) != std::string_view::npos) {
    return "\"{url}\" may stand only once in a line";
  }
  // The address with a stand-in page address must be a plain web address.
  std::string filled(address);
  if (isTemplate) filled.replace(placeholder, kPageAddressPlaceholder.size(), "x");
  if (auto problem = ProblemWithValue(SettingKind::Url, filled)) return problem;
  const std::string host = LineHost(address);
  if (isTemplate && placeholder < address.find(host) + host.size()) {
    return "\"{url}\" may not stand in the scheme or the host";
  }
  if (!isTemplate) {
    if (address.find('#') != std::string_view::npos) return "the page address would land in the fragment ('#')";
    if (address.find('?') == std::string_view::npos) {
      return "the address has no query to carry the page address (end it with e.g. \"?url=\", or put \"{url}\" "
             "where the page address goes)";
    }
  }
  return std::nullopt;
}

std::string LinePlayAddress(std::string_view line, std::string_view pageAddress) {
  std::string address(line);
  if (const size_t at = address.find(kPageAddressPlaceholder); at != std::string::npos) {
    address.replace(at, kPageAddressPlaceholder.size(), pageAddress);
    return address;
  }
  return address.append(pageAddress);
}

std::string LineHost(std::string_view line) {
  const std::string scheme = url::SchemeOf(line);
  if (scheme.empty()) return "";
  const std::string_view rest = line.substr(scheme.size() + 3);
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace zedade
