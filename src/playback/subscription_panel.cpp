/*
 * Builds one group box per subscription state held by the updater in the start lists, each with
 * two labels, a read-only three-column line table and update and copy buttons, all inside a scroll
 * area. refresh(index) rebuilds a group's labels and rows from the updater's current state and the
 * check map, keeping the selected row number. The updater's updated and round signals and the line
 * check's lineStarted, lineChecked and finished signals drive refresh and refreshButtons. Check
 * progress lives in two maps: m_checkIds takes each negative check id to a LineKey, and m_checks
 * takes that key to its step and verdict, so a verdict finds its row by name and address.
 */
#include "playback/subscription_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "config/line_address.h"
#include "platform/shown_name.h"
#include "subscription/subscription_refresh.h"

namespace zedade {
namespace {

using subscription::SubscriptionState;

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Check ids: -(index * kIdsPerList + row + 1), below the window's own positive ids.
constexpr int kIdsPerList = 1000;
// Rows of one list must stay below kIdsPerList so that ids of neighbouring subscriptions never
// meet: index 0 reaches at most -1000 (row 999), while index 1, row 0 gives -1001.
static_assert(kIdsPerList > static_cast<int>(subscription::kMaxListLines));

// Today's date in UTC from the system clock, for the list's serial and expiry line.
subscription::Date Today() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return subscription::UtcDate(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

SubscriptionPanel::SubscriptionPanel(StartLists& lists, LineCheck* check, QWidget* parent)
    : QWidget(parent), m_lists(lists) {
  setObjectName(QStringLiteral("subscriptionPanel"));
  subscription::SubscriptionUpdater* updater = m_lists.subscriptions.get();
  // Groups are made once here, one per state at construction; refresh and linesOf index the states
  // by these same positions.
  const int count = updater ? static_cast<int>(updater->states().size()) : 0;
  setVisible(count > 0);

  auto* inner = new QWidget();
  auto* groups = new QVBoxLayout(inner);
  groups->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    Group group;
    group.box = new QGroupBox(inner);
    group.list = new QLabel(group.box);
    group.status = new QLabel(group.box);
    for (QLabel* label : {group.list, group.status}) {
      label->setWordWrap(true);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    group.table = new QTableWidget(0, 3, group.box);
    group.table->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("检测结果")});
    group.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    group.table->setSelectionMode(QAbstractItemView::SingleSelection);
    group.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    group.table->verticalHeader()->setVisible(false);
    group.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    group.table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    group.table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    group.table->setMinimumHeight(90);
    group.update = new QPushButton(QStringLiteral("立即更新"), group.box);
    group.copy = new QPushButton(QStringLiteral("复制到个人线路"), group.box);
    // The raw updater pointer is captured; this loop only runs when count > 0, which needs a
    // non-null updater.
    connect(group.update, &QPushButton::clicked, this, [updater] { updater->update(); });
    // The index is captured by value so each copy button copies from its own table.
    connect(group.copy, &QPushButton::clicked, this, [this, i] { onCopy(i); });
    // Copy is enabled only while its table has a selected row.
    connect(group.table, &QTableWidget::itemSelectionChanged, this,
            [table = group.table, copy = group.copy] { copy->setEnabled(!table->selectedItems().isEmpty()); });
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(group.update);
    buttons->addWidget(group.copy);
    buttons->addStretch();
    auto* row = new QHBoxLayout();
    row->addWidget(group.table, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(group.box);
    layout->addWidget(group.list);
    layout->addWidget(group.status);
    layout->addLayout(row);
    groups->addWidget(group.box);
    m_groups.push_back(group);
  }
  groups->addStretch();

  auto* scroll = new QScrollArea(this);
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  setMinimumHeight(count > 0 ? 230 : 0);

  // Filled before any signal is connected; without an updater the panel connects neither updater
  // nor check signals.
  for (int i = 0; i < count; ++i) refresh(i);
  refreshButtons();
  if (!updater) return;
  connect(updater, &subscription::SubscriptionUpdater::updated, this, [this](int index) {
    refresh(index);
    refreshButtons();
  });
  connect(updater, &subscription::SubscriptionUpdater::roundStarted, this, &SubscriptionPanel::refreshButtons);
  connect(updater, &subscription::SubscriptionUpdater::roundFinished, this, &SubscriptionPanel::refreshButtons);
  if (!check) return;
  // A report for an id that checkItems did not make (the window's own positive ids, or ids cleared
  // since) finds no state and is ignored.
  connect(check, &LineCheck::lineStarted, this, [this](int id) {
    if (LineCheckState* state = checkOf(id)) {
      state->step = LineCheckState::Step::Running;
      // at() cannot throw here, since checkOf has just found the id.
      refresh(std::get<0>(m_checkIds.at(id)));
    }
  });
  connect(check, &LineCheck::lineChecked, this, [this](int id, LineVerdict verdict) {
    if (LineCheckState* state = checkOf(id)) {
      *state = {LineCheckState::Step::Done, verdict};
      refresh(std::get<0>(m_checkIds.at(id)));
    }
  });
  connect(check, &LineCheck::finished, this, [this] {
    // Stopped: lines not reached stay unchecked.
    std::erase_if(m_checks, [](const auto& entry) { return entry.second.step != LineCheckState::Step::Done; });
    // Ids are dropped but Done entries stay in m_checks, so finished rows keep their verdict until
    // the next checkItems.
    m_checkIds.clear();
    for (int i = 0; i < groupCount(); ++i) refresh(i);
  });
}

// Requires a subscription updater and an index within its states; null when that subscription has
// no list in use.
const std::vector<Line>* SubscriptionPanel::linesOf(int index) const {
  const SubscriptionState& state = m_lists.subscriptions->states()[static_cast<size_t>(index)];
  return state.list ? &state.list->lines : nullptr;
}

std::vector<LineCheck::Item> SubscriptionPanel::checkItems(const Text& testAddress) {
  // Each call starts a new check: earlier ids and verdicts are cleared, then every line is entered
  // as Waiting, the default LineCheckState.
  m_checks.clear();
  m_checkIds.clear();
  std::vector<LineCheck::Item> items;
  for (int i = 0; i < groupCount(); ++i) {
    const std::vector<Line>* lines = linesOf(i);
    for (int row = 0; lines && row < static_cast<int>(lines->size()); ++row) {
      const Line& line = (*lines)[static_cast<size_t>(row)];
      // For example, subscription 2, row 5 gives -(2 * 1000 + 5 + 1) = -2006.
      const int id = -(i * kIdsPerList + row + 1);
      const LineKey key{i, line.name, line.address};
      m_checkIds[id] = key;
      m_checks[key] = {};
      // The line's play address is built against testAddress, as a play would build it against a
      // page.
      items.push_back({id, LinePlayAddress(line.address, testAddress)});
    }
    // Redrawn at once so the group's rows show 等待检测 before the check reports anything.
    refresh(i);
  }
  return items;
}

SubscriptionPanel::LineCheckState* SubscriptionPanel::checkOf(int id) {
  const auto key = m_checkIds.find(id);
  if (key == m_checkIds.end()) return nullptr;
  const auto state = m_checks.find(key->second);
  return state == m_checks.end() ? nullptr : &state->second;
}

// Rows are rebuilt from scratch each time; the selection is kept by row number and restored only
// while that row still exists.
void SubscriptionPanel::refresh(int index) {
  const Group& group = m_groups[static_cast<size_t>(index)];
  const SubscriptionState& state = m_lists.subscriptions->states()[static_cast<size_t>(index)];
  group.box->setTitle(QStringLiteral("订阅：%1").arg(qs(ShownName(state.subscription.name))));
  group.list->setText(qs(subscription::ListLine(state, Today())));
  group.status->setText(qs(subscription::StatusLine(state)));
  group.box->setToolTip(qs(state.subscription.address));

  const std::vector<Line>* lines = linesOf(index);
  const int rows = lines ? static_cast<int>(lines->size()) : 0;
  const int selected = group.table->currentRow();
  group.table->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const Line& line = (*lines)[static_cast<size_t>(r)];
    QString checkText;
    // Looked up by name and address rather than row, so a verdict follows its line; a line with no
    // entry shows an empty result.
    const auto check = m_checks.find({index, line.name, line.address});
    if (check != m_checks.end()) {
      switch (check->second.step) {
        case LineCheckState::Step::Waiting: checkText = QStringLiteral("等待检测"); break;
        case LineCheckState::Step::Running: checkText = QStringLiteral("检测中…"); break;
        // A Done entry always has a verdict: lineChecked sets the step and the verdict together.
        case LineCheckState::Step::Done: checkText = qs(VerdictText(*check->second.verdict)); break;
      }
    }
    const QString texts[] = {qs(ShownName(line.name)), qs(line.address), checkText};
    // The table takes ownership of each new item.
    for (int c = 0; c < 3; ++c) group.table->setItem(r, c, new QTableWidgetItem(texts[c]));
  }
  if (selected >= 0 && selected < rows) group.table->selectRow(selected);
  // The copy button follows the restored selection and is disabled when no row was kept.
  group.copy->setEnabled(!group.table->selectedItems().isEmpty());
}

void SubscriptionPanel::refreshButtons() {
  // One state serves every group: while an update round runs, each update button is disabled and
  // reads 更新中….
  const bool updating = m_lists.subscriptions && m_lists.subscriptions->updating();
  for (const Group& group : m_groups) {
    group.update->setEnabled(!updating);
    group.update->setText(updating ? QStringLiteral("更新中…") : QStringLiteral("立即更新"));
  }
}

std::optional<Line> SubscriptionPanel::copyOf(int index, int row) const {
  const std::vector<Line>* lines = linesOf(index);
  if (!lines || row < 0 || row >= static_cast<int>(lines->size())) return std::nullopt;
  const Line& line = (*lines)[static_cast<size_t>(row)];
  // A copy may take neither a personal line's name nor a play button's.
  const auto has = [](const std::vector<Line>& lines, const std::string& name) {
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.name == name; });
  };
  const auto taken = [&](const std::string& name) {
    return has(m_lists.personalLines.lines(), name) || has(m_lists.buttonLines.all(), name);
  };
  std::string name = line.name;
  // For example, with line A from subscription S and the name A taken: A（S）, then A（S） 2, A（S） 3
  // and so on until neither the personal lines nor the buttons' lines hold it.
  if (taken(name)) {
    name += "（" + m_lists.subscriptions->states()[static_cast<size_t>(index)].subscription.name + "）";
    const std::string stem = name;
    for (int n = 2; taken(name); ++n) name = stem + " " + std::to_string(n);
  }
  return Line{name, line.address, std::nullopt};
}

void SubscriptionPanel::onCopy(int index) {
  // Only the first selected item's row is used; with whole-row single selection every selected
  // item shares that row.
  const QList<QTableWidgetItem*> selected = table(index)->selectedItems();
  if (selected.isEmpty()) return;
  // A row out of range gives no copy and emits nothing.
  if (const std::optional<Line> line = copyOf(index, selected.front()->row())) emit copyRequested(*line);
}

}  // namespace zedade
