#include "config/setting_check.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "config/line_address.h"
#include "platform/ascii.h"
#include "platform/url.h"

namespace zedade {
namespace {

using Problem = std::optional<std::string>;

bool isAlnum(char c) { return ascii::IsDigit(c) || ascii::IsLetter(c); }
bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), ascii::IsDigit); }

Problem checkPort(std::string_view port) {
  const auto number = ascii::ParseDecimal(port, 5);
  if (!number) return "the port is not a number";
  if (*number < 1 || *number > 65535) return "the port is not between 1 and 65535";
  return std::nullopt;
}

// A DNS name or an IPv4 address: labels of letters, digits and inner hyphens.
Problem checkName(std::string_view name) {
  if (name.empty()) return "the host name is empty";
  if (name.size() > 253) return "the host name is longer than 253 characters";
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    const std::string_view label = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
    if (label.empty()) return "the host name has an empty label (two dots, or a dot at an end)";
    if (label.size() > 63) return "a label of the host name is longer than 63 characters";
    if (!std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; })) {
      return "the host name may hold letters, digits, hyphens and dots only";
    }
    if (label.front() == '-' || label.back() == '-') return "a label of the host name begins or ends with a hyphen";
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return std::nullopt;
}

// host, host:port, [v6] or [v6]:port.
Problem checkHostPort(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  bool hasPort = false;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return "the IPv6 address has no closing ']'";
    const std::string_view inner = text.substr(1, close - 1);
    if (inner.empty() || !std::all_of(inner.begin(), inner.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        })) {
      return "the IPv6 address holds other characters than hex digits, ':' and '.'";
    }
    in6_addr address{};
    if (::inet_pton(AF_INET6, std::string(inner).c_str(), &address) != 1) {
      return "not a valid IPv6 address (eight groups of hex digits, '::' once for a run of zero groups)";
    }
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "only a port may follow the IPv6 address";
      port = rest.substr(1);
      hasPort = true;
    }
    return hasPort ? checkPort(port) : std::nullopt;
  }
  if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    hasPort = true;
  }
  if (Problem problem = checkName(host)) return problem;
  return hasPort ? checkPort(port) : std::nullopt;
}

Problem checkHost(std::string_view value) {
  if (value.find("://") != std::string_view::npos) {
    return "a host (name or name:port) is expected here, not an address with a scheme";
  }
  if (value.find_first_of("/?#@") != std::string_view::npos) {
    return "a host (name or name:port) is expected here: no path, query or user name";
  }
  return checkHostPort(value);
}

Problem checkUrl(std::string_view value) {
  const std::string scheme = url::SchemeOf(value);
  if (scheme != "http" && scheme != "https") return "the address must begin with http:// or https://";
  const std::string_view rest = value.substr(scheme.size() + 3);
  if (value.find_first_of("\"<>\\^`{|}") != std::string_view::npos) {
    return "the address holds a character that must be percent-encoded";
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return "the address has no host";
  if (authority.find('@') != std::string_view::npos) return "the address may not carry a user name";
  if (Problem problem = checkHostPort(authority)) return "in the address's host: " + *problem;
  return std::nullopt;
}

// A path may hold spaces ("/opt/My Player/player"): the program is started without a shell.
Problem checkProgram(std::string_view value) {
  const bool ok = std::all_of(value.begin(), value.end(), [](char c) {
    return isAlnum(c) || c == '_' || c == '.' || c == '/' || c == '+' || c == '-' || c == ' ';
  });
  if (!ok) return "a program name or path may hold letters, digits, spaces and _ . / + - only";
  if (value.front() == '-') return "a program name may not begin with '-'";
  if (value.front() == ' ' || value.back() == ' ') return "a program name or path may not begin or end with a space";
  return std::nullopt;
}

Problem checkNumber(std::string_view value) {
  if (!allDigits(value)) return "only the digits 0-9 are allowed";
  if (value.size() > 15) return "the number has more than 15 digits";
  return std::nullopt;
}

Problem checkBase64(std::string_view value) {
  const size_t padding = value.find('=');
  const std::string_view body = value.substr(0, padding);
  const std::string_view tail = padding == std::string_view::npos ? std::string_view() : value.substr(padding);
  const bool bodyOk = std::all_of(body.begin(), body.end(), [](char c) { return isAlnum(c) || c == '+' || c == '/'; });
  const bool tailOk = tail.size() <= 2 && std::all_of(tail.begin(), tail.end(), [](char c) { return c == '='; });
  if (!bodyOk || !tailOk || value.size() % 4 != 0) return "not base64 text";
  return std::nullopt;
}

}  // namespace

std::string_view KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::Host: return "host";
    case SettingKind::Url: return "url";
    case SettingKind::Number: return "number";
    case SettingKind::Base64: return "base64";
    case SettingKind::Line: return "line";
    case SettingKind::Program: return "program";
    case SettingKind::Switch: return "switch";
  }
  return "?";
}

std::optional<std::string> ProblemWithValue(SettingKind kind, std::string_view value) {
  if (value.empty()) return "the value is empty";
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return "only ASCII characters are allowed (percent-encode others in an address)";
    if (byte < 0x20 || byte == 0x7f) return "the value holds a control character";
    if (byte == ' ' && kind != SettingKind::Program) return "the value holds a space";
  }
  switch (kind) {
    case SettingKind::Host: return checkHost(value);
    case SettingKind::Url: return checkUrl(value);
    case SettingKind::Number: return checkNumber(value);
    case SettingKind::Base64: return checkBase64(value);
    case SettingKind::Line: return ProblemWithLineAddress(value);
    case SettingKind::Program: return checkProgram(value);
    case SettingKind::Switch:
      if (value == "on" || value == "off") return std::nullopt;
      return "on or off is expected here";
  }
  return "unknown kind";
}

std::optional<std::string> ProblemWithSetting(const SettingRow& row, std::string_view value) {
  if (auto problem = ProblemWithValue(row.kind, value)) return problem;
  if (row.kind == SettingKind::Number && (row.minimum != 0 || row.maximum != 0)) {
    const auto number = ascii::ParseDecimal(value, 15);
    if (!number || static_cast<long long>(*number) < row.minimum || static_cast<long long>(*number) > row.maximum) {
      return "the number is not between " + std::to_string(row.minimum) + " and " + std::to_string(row.maximum);
    }
  }
  return std::nullopt;
}

}  // namespace zedade
