#include "platform/host_filter.h"

#include <algorithm>

#include "platform/ascii.h"

namespace zedade {

std::string NormalizedHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string out(host);
  for (char& c : out) c = ascii::Lower(c);
  return out;
}

bool IsIpLiteral(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return ascii::IsDigit(c) || c == '.'; });
}

void HostFilter::add(std::string_view host, HostList list) {
  std::string normalized = NormalizedHost(host);
  if (!normalized.empty()) m_hosts.emplace(std::move(normalized), list);
}

std::optional<HostList> HostFilter::blockedBy(std::string_view host) const {
  if (m_hosts.empty()) return std::nullopt;
  const std::string normalized = NormalizedHost(host);
  std::string_view candidate = normalized;
  const bool walkParents = !IsIpLiteral(candidate);
  while (!candidate.empty()) {
    if (const auto found = m_hosts.find(candidate); found != m_hosts.end()) return found->second;
    const size_t dot = candidate.find('.');
    if (!walkParents || dot == std::string_view::npos) break;
    candidate.remove_prefix(dot + 1);
  }
  return std::nullopt;
}

}  // namespace zedade
