#include "playback/personal_lines.h"

#include "platform/atomic_file.h"

namespace zedade {

std::optional<std::string> PersonalLines::replace(const std::vector<Line>& lines) {
  if (m_file.file.empty()) return "no home folder is known, so the list has no file";
  if (m_file.state == ConfigFileState::Unreadable) {
    return m_file.file + " could not be read at start; it is not overwritten";
  }
  const std::string text = LinesFileText(m_file.text, lines);
  if (auto problem = WriteFileAtomically(m_file.file, text)) return problem;
  LinesFile written = LinesFromText(m_file.file, text);
  m_file = std::move(written);
  m_revision = NextRevision();
  return std::nullopt;
}

}  // namespace zedade
