#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zedade {

// A line is a parsing service's address in one of two forms:
//   a prefix  "https://jx.example.org/jx/?url=": the page address is appended to it unchanged;
//   a template "https://jx.example.org/p/{url}/play": "{url}", once, stands for the page address.
// Either is an http or https address with a host; a prefix carries a query, so the page address
// lands in it.
inline constexpr std::string_view kPageAddressPlaceholder = "{url}";

// Why `address` is not a usable line, or nothing when it is. Only printable ASCII is accepted: a
// host outside ASCII is written in its xn-- form, other characters percent-encoded.
std::optional<std::string> ProblemWithLineAddress(std::string_view address);

// The play address of a page through a line: the template with its placeholder replaced, or the
// prefix followed by the page address. The page address is used unchanged.
std::string LinePlayAddress(std::string_view line, std::string_view pageAddress);

// The host (and port) of a line, as a person recognises it in a menu; empty when it has none.
std::string LineHost(std::string_view line);

}  // namespace zedade
