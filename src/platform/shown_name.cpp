#include "platform/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace zedade {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";
constexpr std::string_view kReplacement = "\uFFFD";

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next code point of `text` from `at`, which moves past it; nothing for a byte that does not
// begin a well-formed sequence (overlong forms and surrogates included), which is then passed over.
bool nextCodePoint(std::string_view text, size_t& at, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    ++at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    ++at;
    return false;
  }
  if (at + length > text.size()) {
    ++at;
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return false;
  }
  at += length;
  return true;
}

bool isDirectionControl(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendCodeName(std::string& out, char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
  out += name;
}

}  // namespace

std::string ShownName(std::string_view utf8Name) {
  std::string shown(kFirstStrongIsolate);
  size_t at = 0;
  while (at < utf8Name.size()) {
    char32_t c = 0;
    if (!nextCodePoint(utf8Name, at, c)) {
      shown += kReplacement;
    } else if (c < 0x20) {
      appendUtf8(shown, 0x2400 + c);  // the Control Pictures block: ␀ … ␟
    } else if (c == 0x7F) {
      appendUtf8(shown, 0x2421);  // ␡
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isDirectionControl(c)) {
      appendCodeName(shown, c);
    } else {
      appendUtf8(shown, c);
    }
  }
  shown += kPopDirectionalIsolate;
  return shown;
}

}  // namespace zedade
