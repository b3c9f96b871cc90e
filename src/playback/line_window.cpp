/*
 * A Qt window listing the built-in (button) lines, greyed and read-only, followed by the personal
 * lines. Its buttons add, edit, remove, move, import, export and check lines. m_rows is the
 * window's model: each row carries an id stored in its table items under Qt::UserRole, so the
 * selection and check results follow a row when the table is re-sorted, and refreshTable rebuilds
 * every item from m_rows. An edit is computed on a copy of the personal lines, then apply and
 * replacePersonal write the list, and reloadPersonal rebuilds the rows while keeping the results
 * of unchanged lines. A check marks rows Waiting and hands them to LineCheck, whose lineStarted,
 * lineChecked and finished signals move rows through Running back to Idle and store their
 * verdicts.
 */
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

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "config/line_address.h"
#include "config/problem_text.h"
#include "platform/atomic_file.h"
#include "platform/clipboard.h"
#include "playback/line_check.h"
#include "playback/line_dialog.h"
#include "playback/line_list_edit.h"
#include "playback/subscription_panel.h"
#include "ui/keyboard.h"

namespace zedade {
namespace {

// Reads the std::string as UTF-8, which is how the verdict and problem texts are encoded.
QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A focused button shows it whatever the desktop's style draws.
constexpr char kFocusMark[] = "QPushButton:focus { border: 2px solid palette(highlight); border-radius: 3px; padding: 3px 8px; }";

// The folder the import and export dialogs open in: the home folder, then the one used last.
QString& dialogFolder() {
  // The static is set up on the first call and lives for the rest of the program, so every line
  // window shares the last folder used.
  static QString folder = QDir::homePath();
  return folder;
}

// Stores the folder of the chosen file rather than the file itself, so the next dialog opens
// beside it.
void rememberFolder(const QString& path) { dialogFolder() = QFileInfo(path).absolutePath(); }

// A box of the line window, in the window's language whatever Qt's translations.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QStringLiteral("线路管理"), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("lineWindowBox"));
  // The box was built with an Ok button, so button(QMessageBox::Ok) is not null here.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

// Running beats Waiting, and Waiting beats a stored verdict. With none of these, a built-in row
// shows a marker and a personal row shows nothing.
QString checkText(bool builtIn, const std::optional<LineVerdict>& verdict, bool waiting, bool running) {
  if (running) return QStringLiteral("检测中…");
  if (waiting) return QStringLiteral("等待检测");
  if (verdict) return qs(VerdictText(*verdict));
  return builtIn ? QStringLiteral("（按钮自带线路）") : QString();
}

}  // namespace

// The widgets are built before any rows, because reloadPersonal uses m_emptyHint and the table.
// The button rows go into m_rows before reloadPersonal, which keeps built-in rows first and
// appends personal rows after them.
LineWindow::LineWindow(Context context) : m_context(std::move(context)) {
  // The window deletes itself when closed; closeEvent stops the check before that happens.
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

  // Tab leaves the table for the buttons; Ctrl+Tab moves on within it.
  m_table->setTabKeyNavigation(false);
  // As a widget shortcut it only fires while the table has focus.
  auto* nextCell = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), m_table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(nextCell, &QShortcut::activated, this, [this] {
    const int cells = m_table->rowCount() * m_table->columnCount();
    if (cells == 0) return;
    // currentRow and currentColumn are -1 when there is no current cell, so max turns that into
    // cell 0 and the first press lands on (0,1). Example with 2 rows and 3 columns: (1,2) gives at
    // 5 and next (5+1)%6 = 0, which wraps to (0,0).
    const int at = std::max(0, m_table->currentRow()) * m_table->columnCount() + std::max(0, m_table->currentColumn());
    const int next = (at + 1) % cells;
    m_table->setCurrentCell(next / m_table->columnCount(), next % m_table->columnCount());
  });
  setStyleSheet(QString::fromUtf8(kFocusMark));
  // Each button takes focus by Tab and click, is hooked to ui::PressOnReturn, and is connected
  // with this as context, so its handler is dropped along with the window.
  const auto button = [this](const QString& text, auto handler) {
    auto* b = new QPushButton(text, this);
    b->setFocusPolicy(Qt::StrongFocus);
    ui::PressOnReturn(b);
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
  m_emptyHint = new QLabel(QStringLiteral("还没有个人线路。线路是一个解析服务的地址：播放时，视频网页的地址接在它的末尾，"
                                           "或填进 {url} 所在的位置。点“添加…”加一条，例如 "
                                           "https://jx.example.org/?url= 或 https://jx.example.org/play/{url}"),
                            this);
  m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
  m_emptyHint->setWordWrap(true);
  m_emptyHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_status = new QLabel(this);
  m_status->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(m_emptyHint);
  layout->addWidget(m_status);

  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
  // Delete is bound to the table only, so it removes a line only while the table has focus.
  connect(new QShortcut(QKeySequence(Qt::Key_Delete), m_table, nullptr, nullptr, Qt::WidgetShortcut),
          &QShortcut::activated, this, [this] { onRemove(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this, [this] { onEdit(); });
  connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { onEdit(); });

  // The check is a child of the window and uses the same request filter as the lists.
  m_check = new LineCheck(this);
  m_check->setRequestFilter(m_context.lists.requestFilter);
  connect(m_check, &LineCheck::lineStarted, this, [this](int id) {
    // An id with no row in this window changes no row, and the table is redrawn anyway.
    if (Row* row = rowById(id)) row->check = Row::Check::Running;
    refreshTable();
  });
  connect(m_check, &LineCheck::lineChecked, this, &LineWindow::onLineChecked);
  connect(m_check, &LineCheck::finished, this, &LineWindow::onCheckFinished);
  m_subscriptions = new SubscriptionPanel(m_context.lists, m_check, this);
  // Index 2 puts the panel after the top layout (0) and the empty hint (1), so the status label
  // stays last.
  layout->insertWidget(2, m_subscriptions, 1);  // below the personal list and its empty hint
  connect(m_subscriptions, &SubscriptionPanel::copyRequested, this, [this](const Line& line) {
    if (auto problem = addLine(line)) showProblem(*problem);
  });

  // Button rows take fresh ids and start from the verdict remembered for their address.
  for (const Line& line : m_context.lists.buttonLines.all())
    m_rows.push_back({m_nextId++, line, true, rememberedVerdict(line.address), Row::Check::Idle});
  reloadPersonal();
  const std::string file = m_context.lists.personalLines.file();
  // An empty file name means the personal list has no file to save to.
  m_status->setText(file.empty() ? QStringLiteral("个人线路没有文件（找不到主目录）")
                                 : QStringLiteral("个人线路保存在 %1").arg(QString::fromLocal8Bit(file.c_str())));
}

LineWindow::~LineWindow() = default;

LineWindow* LineWindow::Open(const Context& context) {
  // A window that is already open is restored if minimized and brought to the front instead of a
  // second one being made.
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
  // Disconnecting first means no signal the check sends while stopping, or after, reaches the
  // slots of a window that is closing.
  m_check->disconnect(this);
  m_check->stop();
  QWidget::closeEvent(event);
}

// Non-built-in rows sit in m_rows in list order, so the result matches the personal list index for
// index.
std::vector<Line> LineWindow::personalLines() const {
  std::vector<Line> lines;
  for (const Row& row : m_rows) {
    if (!row.builtIn) lines.push_back(row.line);
  }
  return lines;
}

// The personal rows from the list as it stands; rows that stay keep their results.
void LineWindow::reloadPersonal() {
  // Built-in rows are copied over unchanged. A personal line matching an old row by both name and
  // address keeps that row's id, verdict and check state. A renamed or re-addressed line gets a
  // new id and its remembered verdict.
  std::vector<Row> rows;
  for (Row& row : m_rows) {
    if (row.builtIn) rows.push_back(row);
  }
  for (const Line& line : m_context.lists.personalLines.lines()) {
    const auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) {
      return !row.builtIn && row.line.name == line.name && row.line.address == line.address;
    });
    Row row = same != m_rows.end() ? *same
                                   : Row{m_nextId++, line, false, rememberedVerdict(line.address), Row::Check::Idle};
    // Copies the line over the kept row so any field besides name and address follows the list.
    row.line = line;
    rows.push_back(std::move(row));
  }
  m_rows = std::move(rows);
  // The hint is visible only while the personal list is empty.
  m_emptyHint->setVisible(m_context.lists.personalLines.lines().empty());
  refreshTable();
}

// Looks up the record by the line's address in playMemory; without a record there is no verdict.
std::optional<LineVerdict> LineWindow::rememberedVerdict(const std::string& address) const {
  const LineRecord* record = m_context.lists.playMemory.line(address);
  return record ? std::optional<LineVerdict>(record->verdict) : std::nullopt;
}

std::optional<std::string> LineWindow::replacePersonal(const std::vector<Line>& lines) {
  // When the write reports a problem, the rows stay as they were and the problem is returned.
  if (auto problem = m_context.lists.personalLines.replace(lines)) return problem;
  m_sortByVerdict = false;  // the list's own order again
  reloadPersonal();
  return std::nullopt;
}

// Only pointers are sorted, so m_rows keeps list order, which personal indexes depend on.
// stable_sort keeps list order within a rank. A Waiting or Running row ranks 3, like an unchecked
// one, so rows A (video), B (running) and C (cannot open) show as A, C, B.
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
  // The selected id is read before setRowCount and setItem replace the items; 0 stands for no
  // selection.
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
      // Built-in rows are drawn in the palette's disabled text colour to set them apart from
      // editable ones.
      if (row.builtIn) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      m_table->setItem(r, c, item);
    }
    // The selection is restored by id, so it follows its line to whatever row that line now
    // occupies.
    if (row.id == selectedId) m_table->selectRow(r);
  }
}

LineWindow::Row* LineWindow::rowById(int id) {
  const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.id == id; });
  return found == m_rows.end() ? nullptr : &*found;
}

// Counts only non-built-in rows in m_rows order, so the result is the position in the personal
// list whatever the table shows. When a built-in row is selected the result is empty, and edit,
// remove and move then do nothing.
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

// Returns the text of the first row with that name that has a verdict, or an empty string if there
// is none.
QString LineWindow::verdictTextOf(const QString& name) const {
  for (const Row& row : m_rows) {
    if (qs(row.line.name) == name && row.verdict) return qs(VerdictText(*row.verdict));
  }
  return {};
}

// A change of the personal list, written when it changes anything.
std::optional<std::string> LineWindow::apply(const LinesEdit& edit) {
  // A problem from the edit function is returned before any comparison. A list that ends up
  // unchanged is never written.
  if (edit.problem) return edit.problem;
  if (edit.lines == personalLines()) return std::nullopt;  // a move at either end, say
  return replacePersonal(edit.lines);
}

std::optional<std::string> LineWindow::addLine(const Line& line) {
  return apply(AddLine(personalLines(), line, buttonNames()));
}

std::optional<std::string> LineWindow::editLine(int personalIndex, const Line& line) {
  return apply(EditLine(personalLines(), personalIndex, line, buttonNames()));
}

std::optional<std::string> LineWindow::removeLine(int personalIndex) {
  return apply(RemoveLine(personalLines(), personalIndex));
}

std::optional<std::string> LineWindow::moveLine(int personalIndex, int by) {
  return apply(MoveLine(personalLines(), personalIndex, by));
}

// The list is only written when at least one line was added. The report is built either way, from
// the import and the file's own problems.
std::string LineWindow::importFrom(const std::string& path) {
  const LinesFile file = ReadLinesFile(path);
  const LinesImport import = ImportLines(personalLines(), file.lines, buttonNames());
  if (import.added > 0) {
    // A failed write replaces the report with the problem, prefixed with "导入失败：".
    if (auto problem = replacePersonal(import.lines)) return std::string("导入失败：").append(*problem);
  }
  return ImportReport(import, ShownProblems(file.file, file.problems, file.unlistedProblems));
}

std::optional<std::string> LineWindow::exportTo(const std::string& path) const {
  return WriteFileAtomically(path, LinesExportText(personalLines()));
}

void LineWindow::showProblem(const std::string& problem) { showBox(this, QMessageBox::Warning, qs(problem)); }

std::vector<std::string> LineWindow::buttonNames() const {
  std::vector<std::string> names;
  for (const Row& row : m_rows) {
    if (row.builtIn) names.push_back(row.line.name);
  }
  return names;
}

void LineWindow::onAdd() {
  LineDialog dialog(this, Line{}, NamesOf(personalLines()), buttonNames());
  if (dialog.exec() != QDialog::Accepted) return;
  if (auto problem = addLine(dialog.line())) showProblem(*problem);
}

void LineWindow::onEdit() {
  const std::optional<int> index = selectedPersonalIndex();
  if (!index) return;
  const std::vector<Line> lines = personalLines();
  // The index came from selectedPersonalIndex, which counts the same rows personalLines returns,
  // so it lies within lines.
  const auto at = static_cast<size_t>(*index);
  LineDialog dialog(this, lines[at], NamesOf(lines, at), buttonNames());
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
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入线路"), dialogFolder(),
                                                    QStringLiteral("线路 (*.conf *.txt);;所有文件 (*)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  rememberFolder(path);
  // The path is passed on in the local 8-bit encoding, and the report or problem text comes back
  // for the box.
  showBox(this, QMessageBox::Information, qs(importFrom(path.toLocal8Bit().toStdString())));
}

void LineWindow::onExport() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("导出线路"), dialogFolder() + QStringLiteral("/lines.conf"),
                                   QStringLiteral("线路 (*.conf *.txt);;所有文件 (*)"));
  if (path.isEmpty()) return;
  rememberFolder(path);
  if (auto problem = exportTo(path.toLocal8Bit().toStdString())) showProblem(*problem);
}

void LineWindow::toggleCheck() {
  // Pressing the button during a check only stops it; onCheckFinished then resets the rows and the
  // button text.
  if (m_check->running()) {
    m_check->stop();
    return;
  }
  const Text clipboard = ReadClipboardText();
  // The clipboard's text is the test page when there is any; otherwise it is the start video page.
  const Text testAddress = clipboard.empty() ? m_context.startVideoPage : clipboard;
  std::vector<LineCheck::Item> items;
  for (Row& row : m_rows) {
    // Old verdicts are cleared so that, after a stop, lines never reached show no stale result.
    row.verdict.reset();
    row.check = Row::Check::Waiting;
    // Each item pairs the row's id with the play address built from the line and the test page.
    // The id is how lineStarted and lineChecked find the row again.
    items.push_back({row.id, LinePlayAddress(row.line.address, testAddress)});
  }
  for (LineCheck::Item& item : m_subscriptions->checkItems(testAddress)) items.push_back(std::move(item));
  // The table stays sorted by verdict until replacePersonal restores the list's own order.
  m_sortByVerdict = true;
  m_checkButton->setText(QStringLiteral("停止检测"));
  refreshTable();
  // The table is redrawn before starting, so every row shows Waiting before the first result
  // arrives.
  m_check->start(std::move(items));
}

void LineWindow::onLineChecked(int id, LineVerdict verdict) {
  if (Row* row = rowById(id)) {
    row->verdict = verdict;
    row->check = Row::Check::Idle;
    // Remembered for the line menu's order and the next start; a failed write only costs that.
    m_context.lists.playMemory.noteVerdict(row->line.address, {verdict, QDateTime::currentSecsSinceEpoch(), {}});
  }
  refreshTable();
}

void LineWindow::onCheckFinished() {
  // Rows still Waiting or Running go back to Idle. Their verdicts were cleared at the start, so
  // they show blank or the built-in marker and sort last.
  for (Row& row : m_rows) row.check = Row::Check::Idle;  // stopped: the rest stay unchecked
  m_checkButton->setText(QStringLiteral("检测"));
  refreshTable();
}

}  // namespace zedade
