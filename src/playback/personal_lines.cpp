#include "playback/personal_lines.h"

#include "platform/atomic_file.h"

namespace zedade {

std::optional<std::string> PersonalLines::replace(const std::vector<Line>& lines) {
  if (m_file.file.empty()) return "找不到主目录，个人线路没有文件";
  if (m_file.state == ConfigFileState::Unreadable || m_file.state == ConfigFileState::TooLarge) {
    return m_file.file + " 启动时无法读取，不会覆盖它";
  }
  const std::string text = LinesFileText(m_file.text, lines);
  if (auto problem = WriteFileAtomically(m_file.file, text)) return "无法保存 " + m_file.file + "：" + *problem;
  LinesFile written = LinesFromText(m_file.file, text);
  m_file = std::move(written);
  return std::nullopt;
}

}  // namespace zedade
