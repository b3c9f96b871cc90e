#include "config/blocked_hosts.h"

#include <algorithm>

#include "config/user_file.h"
#include "platform/ascii.h"

namespace zedade {
namespace {

std::string_view trim(std::string_view text) { return ascii::Trimmed(text, " \t\r\f\v"); }

bool isHostChar(char c) { return ascii::IsDigit(c) || ascii::IsLetter(c) || c == '-' || c == '_' || c == '.'; }

// Calls `each` with every line of the text, without its line break, and its 1-based number.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(text.substr(0, end), ++number);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

std::optional<std::string> ProblemWithBlockedHost(std::string_view host) {
  if (host.empty()) return "the host is empty";
  if (host.find("://") != std::string_view::npos || host.find_first_of("/?#@") != std::string_view::npos) {
    return "a host is expected here, not an address";
  }
  if (host.front() == '[' || std::count(host.begin(), host.end(), ':') > 1) {
    const std::string_view inner = host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    const bool ok = !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
      return ascii::IsDigit(c) || (ascii::Lower(c) >= 'a' && ascii::Lower(c) <= 'f') || c == ':' || c == '.';
    });
    return ok ? std::nullopt : std::optional<std::string>("not an IPv6 address");
  }
  if (host.find(':') != std::string_view::npos) return "a host is expected here, without a port";
  if (!std::all_of(host.begin(), host.end(), isHostChar)) {
    return "a host may hold letters, digits, '-', '_' and dots only (a name outside ASCII in its xn-- form)";
  }
  std::string_view name = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
  if (name.size() > 253) return "the host is longer than 253 characters";
  if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) {
    return "the host has an empty label";
  }
  return std::nullopt;
}

BlockedHostsFile BlockedHostsFromText(const std::string& name, std::string_view text) {
  BlockedHostsFile list;
  list.file = name;
  list.state = ConfigFileState::Read;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  forEachLine(text, [&](std::string_view raw, int number) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') return;
    if (auto problem = ProblemWithBlockedHost(line)) {
      list.addProblem({name, number, "", *problem + "; the line is skipped"});
      return;
    }
    list.hosts.emplace_back(line);
  });
  return list;
}

BlockedHostsFile ReadBlockedHostsFile(const std::string& path) {
  return ReadUserList(path, kMaxBlockedHostsBytes, "; no host of it is blocked", BlockedHostsFromText);
}

std::string UserBlockedHostsPath() { return UserFilePath("blocked-hosts.conf"); }

namespace {

std::string htmlEscaped(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    switch (c) {
      case '<': shown += "&lt;"; break;
      case '>': shown += "&gt;"; break;
      case '&': shown += "&amp;"; break;
      case '\'': shown += "&#39;"; break;
      case '"': shown += "&quot;"; break;
      default: shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string BlockedPageHtml(std::string_view host, HostList list, const std::string& userListPath) {
  const std::string shown = htmlEscaped(host);
  const std::string file = "<code>" + htmlEscaped(list == HostList::User ? userListPath : kInstalledEasyList) + "</code>";
  const std::string where =
      list == HostList::User
          ? "这个主机在你的拦截列表 " + file + " 中。要放行它，删去文件中的这一行，然后重新启动 Zedade。"
          : "这个主机在 EasyList " + file +
                " 中，它来自 webext-ublock-origin-chromium 软件包。要放行它，卸载这个软件包（sudo apt remove "
                "webext-ublock-origin-chromium），然后重新启动 Zedade。";
  return "<!doctype html><meta charset=utf-8><title>已拦截：" + shown +
         "</title><body style='font-family:sans-serif;margin:2em'><h3>已拦截</h3><p>Zedade 没有打开 <b>" + shown +
         "</b>。</p><p>" + where + "</p></body>";
}

EasyListHosts EasyListHostsOf(std::string_view text) {
  EasyListHosts hosts;
  forEachLine(text, [&](std::string_view raw, int) {
    std::string_view line = trim(raw);
    const bool exception = line.substr(0, 2) == "@@";
    if (exception) line.remove_prefix(2);
    if (line.size() < 4 || line.substr(0, 2) != "||" || line.back() != '^') return;
    const std::string_view host = line.substr(2, line.size() - 3);
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostChar) ||
        host.find('.') == std::string_view::npos || host.front() == '.' || host.back() == '.') {
      return;
    }
    (exception ? hosts.allowed : hosts.blocked).emplace_back(host);
  });
  return hosts;
}

}  // namespace zedade
