/*
 * Edits a list of personal lines without side effects. Each edit takes the list by value and
 * returns the new list with no reason, or the unchanged list with the reason it was refused.
 * Adding, editing and the dialog share ProblemWithNewLine, while import only skips taken names.
 */
#include "playback/line_list_edit.h"

#include <algorithm>

#include "config/line_address.h"
#include "config/problem_text.h"

namespace zedade {
namespace {

constexpr char kNoSuchLine[] = "没有这条线路";

// The index is taken as int, so a negative one is out of range rather than wrapping around.
bool inRange(const std::vector<Line>& lines, int index) { return index >= 0 && index < static_cast<int>(lines.size()); }

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

LinesEdit refused(std::vector<Line> lines, std::string reason) { return {std::move(lines), std::move(reason)}; }

}  // namespace

// Comparing with an empty optional is never equal, so every name is kept when except is empty.
std::vector<std::string> NamesOf(const std::vector<Line>& lines, std::optional<size_t> except) {
  std::vector<std::string> names;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != except) names.push_back(lines[i].name);
  }
  return names;
}

std::optional<std::string> ProblemWithNewLine(const Line& line, const std::vector<std::string>& takenNames,
                                              const std::vector<std::string>& buttonNames) {
  // The checks run in order and the first problem wins: name rules, then other personal lines,
  // then play buttons, then the address.
  if (auto problem = ProblemWithLineName(line.name)) return ShownReason(*problem);
  if (holds(takenNames, line.name)) return "已有同名的线路";
  if (holds(buttonNames, line.name)) return "这是一个播放按钮的名称，请换一个";
  if (auto problem = ProblemWithLineAddress(line.address)) return std::string("地址：").append(ShownReason(*problem));
  return std::nullopt;
}

LinesEdit AddLine(std::vector<Line> lines, const Line& line, const std::vector<std::string>& buttonNames) {
  // All existing names are taken, so an added line cannot share a name with any of them.
  if (auto reason = ProblemWithNewLine(line, NamesOf(lines), buttonNames)) return refused(std::move(lines), *reason);
  // A new line has no entry; an edited line keeps its entry.
  lines.push_back({line.name, line.address, std::nullopt});
  return {std::move(lines), std::nullopt};
}

LinesEdit EditLine(std::vector<Line> lines, int index, const Line& line, const std::vector<std::string>& buttonNames) {
  if (!inRange(lines, index)) return refused(std::move(lines), kNoSuchLine);
  const auto at = static_cast<size_t>(index);
  // The edited line's own name is excluded, so keeping the same name is not a clash.
  if (auto reason = ProblemWithNewLine(line, NamesOf(lines, at), buttonNames)) return refused(std::move(lines), *reason);
  lines[at].name = line.name;
  lines[at].address = line.address;
  return {std::move(lines), std::nullopt};
}

LinesEdit RemoveLine(std::vector<Line> lines, int index) {
  if (!inRange(lines, index)) return refused(std::move(lines), kNoSuchLine);
  lines.erase(lines.begin() + index);
  return {std::move(lines), std::nullopt};
}

LinesEdit MoveLine(std::vector<Line> lines, int index, int by) {
  if (!inRange(lines, index)) return refused(std::move(lines), kNoSuchLine);
  // A move past either end leaves the list unchanged and is not refused. For example, index 0 by
  // -1 does nothing.
  if (inRange(lines, index + by)) std::swap(lines[static_cast<size_t>(index)], lines[static_cast<size_t>(index + by)]);
  return {std::move(lines), std::nullopt};
}

LinesImport ImportLines(std::vector<Line> lines, const std::vector<Line>& imported,
                        const std::vector<std::string>& buttonNames) {
  LinesImport result;
  for (const Line& line : imported) {
    // The names are checked against the growing list, so a name repeated within the import is
    // added once and counted as taken after that. Names and addresses are not checked otherwise.
    const bool taken = holds(buttonNames, line.name) ||
                       std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.name == line.name; });
    if (taken) {
      ++result.sameName;
      continue;
    }
    lines.push_back({line.name, line.address, std::nullopt});
    ++result.added;
  }
  result.lines = std::move(lines);
  return result;
}

std::string ImportReport(const LinesImport& import, const std::vector<std::string>& fileProblems) {
  // For example, 3 added and 1 taken gives "导入 3 条线路；1 条名称已有，未导入", followed by one line per file
  // problem.
  std::string report = "导入 " + std::to_string(import.added) + " 条线路";
  if (import.sameName > 0) report.append("；").append(std::to_string(import.sameName)).append(" 条名称已有，未导入");
  for (const std::string& problem : fileProblems) report.append("\n").append(problem);
  return report;
}

std::string LinesExportText(std::vector<Line> lines) {
  // Entries are cleared, so the exported text carries no positions from this list.
  for (Line& line : lines) line.entry.reset();
  return "# Zedade 线路\n" + LinesFileText("", lines);
}

}  // namespace zedade
