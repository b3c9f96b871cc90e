#pragma once

#include <string>
#include <string_view>

// Addresses as bytes, for the HTTP client and the downloader alike. No Qt, no network.
namespace zedade::url {

// Whether the part from the first '#' on goes with the address.
enum class Fragment { Keep, Drop };

// The address as curl takes it: bytes a URL cannot hold raw (non-ASCII, e.g. GBK or UTF-8 text,
// spaces, control bytes and DEL) are percent-encoded; everything else, '%' included, is kept.
// With Fragment::Drop the address is first cut at its first '#'.
std::string Encoded(std::string_view address, Fragment fragment);

// Lower-case scheme of "scheme://...": a letter, then letters, digits, '+', '-' or '.' ("http"
// for "HTTP://host/"); empty when the address has none.
std::string SchemeOf(std::string_view address);

}  // namespace zedade::url
