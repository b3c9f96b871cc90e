#include "playback/line_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "config/line_address.h"
#include "playback/line_list_edit.h"
#include "platform/atomic_file.h"
#include "platform/clipboard.h"
#include "playback/line_check.h"
#include "playback/line_dialog.h"

namespace zedade {
namespace {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

QString checkText(bool builtIn, const std::optional<LineVerdict>& verdict, bool waiting, bool running) {
  if (running) return QStringLiteral("检测中…");
  if (waiting) return QStringLiteral("等待检测");
  if (verdict) return qs(VerdictText(*verdict));
  return builtIn ? QStringLiteral("（按钮自带线路）") : QString();
}

}  // namespace

LineWindow::LineWindow(Context context) : m_context(std::move(context)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("线路管理"));
  setObjectName(QStringLiteral("lineWindow"));
  resize(760, 420);

  m_table = new QTableWidget(0, 3, this);
  m_table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("检测结果")});
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->verticalHeader()->setVisible(false);
  m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

  const auto button = [this](const QString& text, auto handler) {
    auto* b = new QPushButton(text, this);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  auto* buttons = new QVBoxLayout();
  buttons->addWidget(button(QStringLiteral("添加…"), [this] { onAdd(); }));
  buttons->addWidget(button(QStringLiteral("编辑…"), [this] { onEdit(); }));
  buttons->addWidget(button(QStringLiteral("删除"), [this] { onRemove(); }));
  buttons->addWidget(button(QStringLiteral("上移"), [this] { onMove(-1); }));
  buttons->addWidget(button(QStringLiteral("下移"), [this] { onMove(1); }));
  buttons->addSpacing(12);
  buttons->addWidget(button(QStringLiteral("导入…"), [this] { onImport(); }));
  buttons->addWidget(button(QStringLiteral("导出…"), [this] { onExport(); }));
  buttons->addSpacing(12);
  m_checkButton = button(QStringLiteral("检测"), [this] { toggleCheck(); });
  buttons->addWidget(m_checkButton);
  buttons->addStretch();

  auto* top = new QHBoxLayout();
  top->addWidget(m_table, 1);
  top->addLayout(buttons);
  m_status = new QLabel(this);
  m_status->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(m_status);

  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
  connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { onEdit(); });

  m_check = new LineCheck(this);
  m_check->setRequestFilter(m_context.lists.requestFilter);
  connect(m_check, &LineCheck::lineStarted, this, [this](int id) {
    if (Row* row = rowById(id)) row->check = Row::Check::Running;
    refreshTable();
  });
  connect(m_check, &LineCheck::lineChecked, this, &LineWindow::onLineChecked);
  connect(m_check, &LineCheck::finished, this, &LineWindow::onCheckFinished);

  for (const Line& line : m_context.lists.buttonLines.all())
    m_rows.push_back({m_nextId++, line, true, std::nullopt, Row::Check::Idle});
  reloadPersonal();
  const std::string file = m_context.lists.personalLines.file();
  m_status->setText(file.empty() ? QStringLiteral("个人线路没有文件（找不到主目录）")
                                 : QStringLiteral("个人线路保存在 %1").arg(QString::fromLocal8Bit(file.c_str())));
}

LineWindow::~LineWindow() = default;

LineWindow* LineWindow::Open(const Context& context) {
  if (LineWindow* open = s_current) {
    if (open->isMinimized()) open->showNormal();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* window = new LineWindow(context);
  s_current = window;
  window->show();
  return window;
}

void LineWindow::closeEvent(QCloseEvent* event) {
  m_check->disconnect(this);
  m_check->stop();
  QWidget::closeEvent(event);
}

std::vector<Line> LineWindow::personalLines() const {
  std::vector<Line> lines;
  for (const Row& row : m_rows) {
    if (!row.builtIn) lines.push_back(row.line);
  }
  return lines;
}

// The personal rows from the list as it stands; rows that stay keep their results.
void LineWindow::reloadPersonal() {
  std::vector<Row> rows;
  for (Row& row : m_rows) {
    if (row.builtIn) rows.push_back(row);
  }
  for (const Line& line : m_context.lists.personalLines.lines()) {
    const auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) {
      return !row.builtIn && row.line.name == line.name && row.line.address == line.address;
    });
    Row row = same != m_rows.end() ? *same : Row{m_nextId++, line, false, std::nullopt, Row::Check::Idle};
    row.line = line;
    rows.push_back(std::move(row));
  }
  m_rows = std::move(rows);
  refreshTable();
}

std::optional<std::string> LineWindow::replacePersonal(const std::vector<Line>& lines) {
  if (auto problem = m_context.lists.personalLines.replace(lines)) return problem;
  m_sortByVerdict = false;  // the list's own order again
  reloadPersonal();
  return std::nullopt;
}

void LineWindow::refreshTable() {
  std::vector<const Row*> shown;
  for (const Row& row : m_rows) shown.push_back(&row);
  if (m_sortByVerdict) {
    std::stable_sort(shown.begin(), shown.end(), [](const Row* a, const Row* b) {
      const auto rank = [](const Row* row) {
        return row->check == Row::Check::Idle ? VerdictRank(row->verdict ? &*row->verdict : nullptr) : 3;
      };
      return rank(a) < rank(b);
    });
  }
  const int selectedId = [&] {
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    return items.isEmpty() ? 0 : items.front()->data(Qt::UserRole).toInt();
  }();
  m_table->setRowCount(static_cast<int>(shown.size()));
  for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
    const Row& row = *shown[static_cast<size_t>(r)];
    const QString texts[] = {
        qs(row.line.name), qs(row.line.address),
        checkText(row.builtIn, row.verdict, row.check == Row::Check::Waiting, row.check == Row::Check::Running)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      item->setData(Qt::UserRole, row.id);
      if (row.builtIn) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      m_table->setItem(r, c, item);
    }
    if (row.id == selectedId) m_table->selectRow(r);
  }
}

LineWindow::Row* LineWindow::rowById(int id) {
  const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.id == id; });
  return found == m_rows.end() ? nullptr : &*found;
}

std::optional<int> LineWindow::selectedPersonalIndex() const {
  const QList<QTableWidgetItem*> items = m_table->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  const int id = items.front()->data(Qt::UserRole).toInt();
  int index = 0;
  for (const Row& row : m_rows) {
    if (row.builtIn) continue;
    if (row.id == id) return index;
    ++index;
  }
  return std::nullopt;
}

QString LineWindow::verdictTextOf(const QString& name) const {
  for (const Row& row : m_rows) {
    if (qs(row.line.name) == name && row.verdict) return qs(VerdictText(*row.verdict));
  }
  return {};
}

std::optional<std::string> LineWindow::applyEdit(const LinesEdit& edit) {
  if (edit.problem) return edit.problem;
  if (edit.lines == personalLines()) return std::nullopt;  // nothing moved: the file stays as it is
  return replacePersonal(edit.lines);
}

std::optional<std::string> LineWindow::addLine(const Line& line) { return applyEdit(AddLine(personalLines(), line)); }

std::optional<std::string> LineWindow::editLine(int personalIndex, const Line& line) {
  return applyEdit(EditLine(personalLines(), personalIndex, line));
}

std::optional<std::string> LineWindow::removeLine(int personalIndex) {
  return applyEdit(RemoveLine(personalLines(), personalIndex));
}

std::optional<std::string> LineWindow::moveLine(int personalIndex, int by) {
  return applyEdit(MoveLine(personalLines(), personalIndex, by));
}

std::string LineWindow::importFrom(const std::string& path) {
  const LinesFile file = ReadLinesFile(path);
  const LinesImport import = ImportLines(personalLines(), file.lines);
  if (import.added > 0) {
    if (auto problem = replacePersonal(import.lines)) return std::string("导入失败：").append(*problem);
  }
  return ImportReport(import, ProblemLines(file, LinesProblemMessage));
}

std::optional<std::string> LineWindow::exportTo(const std::string& path) const {
  return WriteFileAtomically(path, LinesExportText(personalLines()));
}

void LineWindow::showProblem(const std::string& problem) {
  QMessageBox::warning(this, QStringLiteral("线路管理"), qs(problem));
}

void LineWindow::onAdd() {
  LineDialog dialog(this, Line{}, TakenNames(personalLines()));
  if (dialog.exec() != QDialog::Accepted) return;
  if (auto problem = addLine(dialog.line())) showProblem(*problem);
}

void LineWindow::onEdit() {
  const std::optional<int> index = selectedPersonalIndex();
  if (!index) return;
  const std::vector<Line> lines = personalLines();
  const auto at = static_cast<size_t>(*index);
  LineDialog dialog(this, lines[at], TakenNames(lines, at));
  if (dialog.exec() != QDialog::Accepted) return;
  if (auto problem = editLine(*index, dialog.line())) showProblem(*problem);
}

void LineWindow::onRemove() {
  if (const std::optional<int> index = selectedPersonalIndex()) {
    if (auto problem = removeLine(*index)) showProblem(*problem);
  }
}

void LineWindow::onMove(int by) {
  if (const std::optional<int> index = selectedPersonalIndex()) {
    if (auto problem = moveLine(*index, by)) showProblem(*problem);
  }
}

void LineWindow::onImport() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入线路"), QString(),
                                                    QStringLiteral("线路 (*.conf *.txt);;所有文件 (*)"));
  if (path.isEmpty()) return;
  QMessageBox::information(this, QStringLiteral("线路管理"), qs(importFrom(path.toLocal8Bit().toStdString())));
}

void LineWindow::onExport() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出线路"), QStringLiteral("lines.conf"),
                                                    QStringLiteral("线路 (*.conf *.txt);;所有文件 (*)"));
  if (path.isEmpty()) return;
  if (auto problem = exportTo(path.toLocal8Bit().toStdString())) showProblem(*problem);
}

void LineWindow::toggleCheck() {
  if (m_check->running()) {
    m_check->stop();
    return;
  }
  const Text clipboard = ReadClipboardText();
  const Text testAddress = clipboard.empty() ? m_context.startVideoPage : clipboard;
  std::vector<LineCheck::Item> items;
  for (Row& row : m_rows) {
    row.verdict.reset();
    row.check = Row::Check::Waiting;
    items.push_back({row.id, LinePlayAddress(row.line.address, testAddress)});
  }
  m_sortByVerdict = true;
  m_checkButton->setText(QStringLiteral("停止检测"));
  refreshTable();
  m_check->start(std::move(items));
}

void LineWindow::onLineChecked(int id, LineVerdict verdict) {
  if (Row* row = rowById(id)) {
    row->verdict = verdict;
    row->check = Row::Check::Idle;
  }
  refreshTable();
}

void LineWindow::onCheckFinished() {
  for (Row& row : m_rows) row.check = Row::Check::Idle;  // stopped: the rest stay unchecked
  m_checkButton->setText(QStringLiteral("检测"));
  refreshTable();
}

}  // namespace zedade
