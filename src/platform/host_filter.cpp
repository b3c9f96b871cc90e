#include "platform/host_filter.h"

#include <algorithm>

#include "platform/ascii.h"

namespace zedade {
namespace {

// A host as the filter compares it: ASCII lower case, without one trailing dot or IPv6 brackets.
std::string NormalizedHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string out(host);
  for (char& c : out) c = ascii::Lower(c);
  return out;
}

// Whether a (normalized) host is an IPv4 or IPv6 address.
bool IsIpLiteral(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return ascii::IsDigit(c) || c == '.'; });
}

// Calls `each` with the host, then, for a name, each parent domain in turn, until it returns true.
template <typename Each>
void forHostAndParents(std::string_view host, Each each) {
  const bool walkParents = !IsIpLiteral(host);
  while (!host.empty()) {
    if (each(host)) return;
    const size_t dot = host.find('.');
    if (!walkParents || dot == std::string_view::npos) return;
    host.remove_prefix(dot + 1);
  }
}

}  // namespace

void HostFilter::add(std::string_view host, HostList list) {
  std::string normalized = NormalizedHost(host);
  if (!normalized.empty()) m_hosts.emplace(std::move(normalized), list);
}

void HostFilter::allow(std::string_view host, HostList list) {
  std::string normalized = NormalizedHost(host);
  if (!normalized.empty()) m_allowed.emplace(std::move(normalized), list);
}

std::optional<HostList> HostFilter::blockedBy(std::string_view host) const {
  if (m_hosts.empty()) return std::nullopt;
  const std::string normalized = NormalizedHost(host);
  // The nearest entry names the list, unless that list allows the host: then a broader entry of
  // another list may still block it.
  std::optional<HostList> blocked;
  forHostAndParents(normalized, [&](std::string_view candidate) {
    const auto found = m_hosts.find(candidate);
    if (found == m_hosts.end() || isAllowed(normalized, found->second)) return false;
    blocked = found->second;
    return true;
  });
  return blocked;
}

bool HostFilter::isAllowed(std::string_view host, HostList list) const {
  if (m_allowed.empty()) return false;
  bool allowed = false;
  forHostAndParents(host, [&](std::string_view candidate) {
    const auto found = m_allowed.find(candidate);
    allowed = found != m_allowed.end() && found->second == list;
    return allowed;
  });
  return allowed;
}

}  // namespace zedade
