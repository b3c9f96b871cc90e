#include "app/config_problems.h"

#include <QMessageBox>

#include <algorithm>
#include <cstdio>

#include "config/user_config.h"

namespace zedade {
namespace {

// Problems shown in the box itself; the whole list is under its details, which scroll. A box of
// twenty wrapped lines would be taller than a small screen.
constexpr size_t kProblemsInBox = 5;

}  // namespace

void ReportConfigurationProblems(const Configuration& configuration) {
  ReportProblemLines(ProblemLines(configuration));
}

void ReportProblemLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  QString all;
  for (const std::string& line : lines) {
    std::fprintf(stderr, "%s\n", line.c_str());
    all += QString::fromStdString(line) + u'\n';
  }
  QString text = QStringLiteral("Some lines of the configuration files were not taken:\n\n");
  for (size_t i = 0; i < std::min(lines.size(), kProblemsInBox); ++i) text += QString::fromStdString(lines[i]) + u'\n';
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zedade"), text, QMessageBox::Ok);
  if (lines.size() > kProblemsInBox) {
    box.setInformativeText(QStringLiteral("The whole list is under the details."));
    box.setDetailedText(all);
  }
  box.exec();
}

}  // namespace zedade
