#pragma once

#include <string_view>

#include "platform/ascii.h"

namespace zedade {

// A user's text trimmed of the white space around it (ASCII only: a full-width space is text).
constexpr std::string_view TrimmedSpace(std::string_view text) { return ascii::Trimmed(text, " \t\r\f\v"); }

// The lines of a file the user keeps, after a UTF-8 byte order mark, numbered from 1 for problems:
//   for (TextLines lines(text); lines.next();) use(lines.number(), lines.trimmed());
class TextLines {
 public:
  explicit constexpr TextLines(std::string_view text) : m_rest(text) {
    if (m_rest.substr(0, 3) == "\xEF\xBB\xBF") m_rest.remove_prefix(3);
  }

  // Moves to the next line; false after the last.
  constexpr bool next() {
    if (m_rest.empty()) return false;
    ++m_number;
    const size_t end = m_rest.find('\n');
    m_raw = m_rest.substr(0, end);
    m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
    return true;
  }

  constexpr int number() const { return m_number; }
  // The line as written, without its '\n'.
  constexpr std::string_view raw() const { return m_raw; }
  constexpr std::string_view trimmed() const { return TrimmedSpace(m_raw); }

 private:
  std::string_view m_rest;
  std::string_view m_raw;
  int m_number = 0;
};

}  // namespace zedade
