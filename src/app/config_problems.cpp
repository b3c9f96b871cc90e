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

void StartProblems::add(const std::string& file, const std::vector<ConfigProblem>& problems, size_t unlisted,
                        std::string (*message)(const ConfigProblem&)) {
  for (const ConfigProblem& problem : problems) errorLines.push_back(message(problem));
  if (unlisted > 0) {
    errorLines.push_back("zedade: " + file + ": … and " + std::to_string(unlisted) + " more problems");
  }
  for (std::string& line : ShownProblems(file, problems, unlisted)) shownLines.push_back(std::move(line));
}

StartProblems ConfigurationProblems(const Configuration& configuration) {
  StartProblems problems;
  problems.errorLines = ProblemLines(configuration);
  problems.shownLines = ShownProblems(configuration.file, configuration.problems, configuration.unlistedProblems);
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
