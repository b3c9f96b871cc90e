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
// address blocks only itself.
class HostFilter {
 public:
  // Adds a host; the first list that names it is the one reported.
  void add(std::string_view host, HostList list);
  // The list that blocks `host`, or none.
  std::optional<HostList> blockedBy(std::string_view host) const;
  size_t size() const { return m_hosts.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, HostList, Hash, std::equal_to<>> m_hosts;
};

// What the request watches stop, and the page a browser shows in place of a page they stopped (its
// words are the lists' own, config/blocked_hosts.h; the browsers only show it).
struct RequestFilter {
  HostFilter hosts;
  std::function<std::string(std::string_view host, HostList list)> blockedPageHtml;
};

// A host as the filter compares it: ASCII lower case, without one trailing dot or IPv6 brackets.
std::string NormalizedHost(std::string_view host);
// Whether a (normalized) host is an IPv4 or IPv6 address.
bool IsIpLiteral(std::string_view host);

}  // namespace zedade
