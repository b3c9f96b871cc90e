#include "app/config_problems.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include "config/problem_text.h"

namespace zedade {
namespace {

// Problems shown in the box itself; the whole list is under its details, which scroll. A box of
// twenty wrapped lines would be taller than a small screen.
constexpr size_t kProblemsInBox = 5;

}  // namespace

void StartProblems::add(const FileProblems& file, std::string (*message)(const ConfigProblem&)) {
  for (std::string& line : ProblemLines(file, message)) errorLines.push_back(std::move(line));
  for (std::string& line : ShownProblems(file.file, file.problems, file.unlistedProblems)) {
    shownLines.push_back(std::move(line));
  }
}

void StartProblems::add(const std::vector<ConfigProblem>& problems, std::string (*message)(const ConfigProblem&)) {
  for (const ConfigProblem& problem : problems) {
    errorLines.push_back(message(problem));
    shownLines.push_back(ShownProblem(problem));
  }
}

StartProblems ConfigurationProblems(const Configuration& configuration) {
  StartProblems problems;
  problems.add(configuration, ProblemMessage);
  return problems;
}

void ReportProblems(const StartProblems& problems) {
  for (const std::string& line : problems.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
  const std::vector<std::string>& lines = problems.shownLines;
  if (lines.empty()) return;
  QString text = QStringLiteral("配置文件中有几行没有采用：\n\n");
  QString all;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString line = QString::fromStdString(lines[i]) + u'\n';
    all += line;
    if (i < kProblemsInBox) text += line;
  }
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zedade"), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  if (lines.size() > kProblemsInBox) {
    // The details' button is Qt's own, in Chinese through Qt's translations loaded at start.
    box.setInformativeText(QStringLiteral("完整的列表在详细信息中。"));
    box.setDetailedText(all);
  }
  box.exec();
}

}  // namespace zedade
