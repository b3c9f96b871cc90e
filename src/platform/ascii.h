#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// ASCII-only helpers for protocol and file-format text: the C library's versions follow the
// process locale, which the GUI sets from the environment. Header-only, so that the skin engine
// (a library of its own) uses the same ones.
namespace zedade::ascii {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The text without the given characters at its front and at its back.
constexpr std::string_view Trimmed(std::string_view text, std::string_view front, std::string_view back) {
  const size_t first = text.find_first_not_of(front);
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  const size_t last = text.find_last_not_of(back);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}
constexpr std::string_view Trimmed(std::string_view text, std::string_view chars) {
  return Trimmed(text, chars, chars);
}

// A decimal number of 1 to maxDigits digits and nothing else (no sign, no spaces); none otherwise.
// maxDigits of at most 19 keeps every value in range.
constexpr std::optional<uint64_t> ParseDecimal(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits || maxDigits > 19) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace zedade::ascii
