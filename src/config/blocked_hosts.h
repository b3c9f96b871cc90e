#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/user_config.h"
#include "platform/host_filter.h"

namespace zedade {

// The user's blocked hosts, $XDG_CONFIG_HOME/zedade/blocked-hosts.conf: one host a line, '#'
// comments, at most 1 MiB. A bad line is a problem (file, line, reason; at most kMaxListed and a
// count) and is skipped.
struct BlockedHostsFile : FileProblems {
  ConfigFileState state = ConfigFileState::NotFound;
  std::vector<std::string> hosts;
};

inline constexpr size_t kMaxBlockedHostsBytes = 1024 * 1024;

BlockedHostsFile BlockedHostsFromText(const std::string& name, std::string_view text);
BlockedHostsFile ReadBlockedHostsFile(const std::string& path);
std::string UserBlockedHostsPath();

// Why a line is not a host to block, or nothing: a name (letters, digits, '-', '_', dots) or an IP
// address, without scheme, port or path.
std::optional<std::string> ProblemWithBlockedHost(std::string_view host);

// The page a browser shows in place of a page whose host `list` blocks (HTML, UTF-8): it names the
// host, the list's whole path (the user's list at `userListPath`) and how to let the host through.
std::string BlockedPageHtml(std::string_view host, HostList list, const std::string& userListPath);

// The EasyList that Debian's webext-ublock-origin-chromium installs, read at start when present.
inline constexpr char kInstalledEasyList[] =
    "/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist/easylist.txt";
inline constexpr size_t kMaxEasyListBytes = 32 * 1024 * 1024;

// The hosts of an EasyList's host-only rules: lines that are exactly "||host^" block the host and
// its subdomains, lines that are exactly "@@||host^" (an exception) let them through again. Every
// other rule (a path, a wildcard, options, element hiding) is left alone.
struct EasyListHosts {
  std::vector<std::string> blocked;
  std::vector<std::string> allowed;
};
EasyListHosts EasyListHostsOf(std::string_view text);

}  // namespace zedade
