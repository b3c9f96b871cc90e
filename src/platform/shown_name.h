#pragma once

#include <string>
#include <string_view>

namespace zedade {

// A name a person gave (a line's, a subscription's), made safe to show beside other text in a menu,
// a status, a box or a table cell. Its characters are shown, never obeyed:
// - control characters (C0, DEL, C1) and the line and paragraph separators become visible
//   pictures ("␊" for a new line, "␀" for NUL) or "<U+XXXX>";
// - the direction marks, embeddings, overrides and isolates (U+200E/F, U+061C, U+202A–202E,
//   U+2066–2069) become "<U+XXXX>", so a name cannot turn the text after it around;
// - a byte that is not part of valid UTF-8 becomes U+FFFD.
// The result is wrapped in a first-strong isolate (U+2068 … U+2069), so a right-to-left name keeps
// its own direction without reordering what stands beside it.
std::string ShownName(std::string_view utf8Name);

}  // namespace zedade
