#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zedade {

// Which list blocked a host.
enum class HostList : uint8_t { User, EasyList };

// A set of blocked hosts. A host blocks itself and its subdomains: "ads.example" blocks
// "x.ads.example", not "bads.example". Letter case and one trailing dot do not count; an IP
// address blocks only itself. A list may also allow a host (and its subdomains) that a broader
// rule of the same list blocks; another list's block still holds.
class HostFilter {
 public:
  // Adds a host; the first list that names it is the one reported.
  void add(std::string_view host, HostList list);
  // Lets `list` not block `host` and its subdomains.
  void allow(std::string_view host, HostList list);
  // The list that blocks `host`, or none.
  std::optional<HostList> blockedBy(std::string_view host) const;

 private:
  bool isAllowed(std::string_view normalizedHost, HostList list) const;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, HostList, Hash, std::equal_to<>> m_hosts;
  std::unordered_map<std::string, HostList, Hash, std::equal_to<>> m_allowed;
};

// What the request watches stop, and the page a browser shows in place of a page they stopped (its
// words are the lists' own, config/blocked_hosts.h; the browsers only show it).
struct RequestFilter {
  HostFilter hosts;
  std::function<std::string(std::string_view host, HostList list)> blockedPageHtml;
};

}  // namespace zedade
