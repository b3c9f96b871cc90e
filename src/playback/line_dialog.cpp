/*
 * A dialog that edits a line's name and address. It checks the typed values with
 * ProblemWithNewLine on each change, shows the first problem, and enables OK only when there is
 * none. line() gives the trimmed values together with the entry of the line it was given.
 */
#include "playback/line_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "playback/line_list_edit.h"

namespace zedade {

LineDialog::LineDialog(QWidget* parent, const Line& line, std::vector<std::string> takenNames,
                       std::vector<std::string> buttonNames)
    : QDialog(parent), m_takenNames(std::move(takenNames)), m_buttonNames(std::move(buttonNames)), m_entry(line.entry) {
  // The title is chosen by whether the given line's name is empty.
  setWindowTitle(line.name.empty() ? QStringLiteral("添加线路") : QStringLiteral("编辑线路"));
  m_name = new QLineEdit(QString::fromStdString(line.name), this);
  m_address = new QLineEdit(QString::fromStdString(line.address), this);
  m_address->setPlaceholderText(QStringLiteral("https://jx.example.org/?url= 或 含 {url} 的地址"));
  m_address->setMinimumWidth(420);
  m_problem = new QLabel(this);
  m_problem->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("名称"), m_name);
  form->addRow(QStringLiteral("地址"), m_address);
  form->addRow(m_problem);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_name, &QLineEdit::textChanged, this, &LineDialog::check);
  connect(m_address, &QLineEdit::textChanged, this, &LineDialog::check);
  // Checking once at construction disables OK for an empty new line before anything is typed.
  check();
}

Line LineDialog::line() const {
  // The values are trimmed, so the check and the result see the same text; "  a " counts as "a".
  return {m_name->text().trimmed().toStdString(), m_address->text().trimmed().toStdString(), m_entry};
}

QString LineDialog::problemText() const { return m_problem->text(); }

void LineDialog::check() {
  const std::optional<std::string> problem = ProblemWithNewLine(line(), m_takenNames, m_buttonNames);
  // The text is cleared when there is no problem, so an old message does not stay.
  m_problem->setText(problem ? QString::fromStdString(*problem) : QString());
  m_ok->setEnabled(!problem);
}

}  // namespace zedade
