#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/lines_file.h"
#include "playback/revision.h"

namespace zedade {

// The personal list as the program holds it: read once at start (StartLists holds the one copy),
// changed only from the line window, which writes the file at each change.
class PersonalLines {
 public:
  PersonalLines() = default;
  explicit PersonalLines(LinesFile file) : m_file(std::move(file)) {}

  const std::vector<Line>& lines() const { return m_file.lines; }
  const std::string& file() const { return m_file.file; }
  // Changes whenever the list changes (NextRevision).
  uint64_t revision() const { return m_revision; }

  // Replaces the list and writes the file atomically, keeping the text around the entries. Gives
  // why it could not (the list then stays as it was). A file that could not be read at start (too
  // large, say) is never overwritten.
  std::optional<std::string> replace(const std::vector<Line>& lines);

 private:
  LinesFile m_file;
  uint64_t m_revision = NextRevision();
};

}  // namespace zedade
