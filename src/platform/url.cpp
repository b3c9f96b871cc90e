/*
 * Turns addresses into the bytes curl takes, and reads the lower-case scheme of an address. It
 * works on bytes only.
 */
#include "platform/url.h"

#include "platform/ascii.h"

namespace zedade::url {

std::string Encoded(std::string_view address, Fragment fragment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (fragment == Fragment::Drop) address = address.substr(0, address.find('#'));
  std::string out;
  out.reserve(address.size());
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // Space, control bytes, DEL and every byte of 0x80 and up are encoded. For example, "a b"
    // becomes "a%20b".
    if (byte <= 0x20 || byte >= 0x7F) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string SchemeOf(std::string_view address) {
  const size_t end = address.find("://");
  if (end == std::string_view::npos || end == 0 || !ascii::IsLetter(address[0])) return {};
  std::string scheme;
  for (const char c : address.substr(0, end)) {
    if (!ascii::IsLetter(c) && !ascii::IsDigit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme.push_back(ascii::Lower(c));
  }
  return scheme;
}

}  // namespace zedade::url
