#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "config/lines_file.h"
#include "platform/text.h"
#include "playback/line_check.h"
#include "playback/line_verdict.h"
#include "playback/start_lists.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zedade {

// The line window's part for the subscribed line lists: a group per subscription with the lines of
// the list in use (read-only), its serial and expiry, how the last update went, "立即更新" and
// "复制到个人线路". Its lines take part in the window's check: the window adds checkItems() to its
// own, and the panel shows the verdicts of its lines as the check reports them. Without a
// subscription the panel is hidden.
class SubscriptionPanel final : public QWidget {
  Q_OBJECT

 public:
  SubscriptionPanel(StartLists& lists, LineCheck* check, QWidget* parent);

  // The subscribed lines to check through `testAddress`, each now shown as waiting. Their ids are
  // negative, apart from the window's own.
  std::vector<LineCheck::Item> checkItems(const Text& testAddress);

  // A copy of line `row` of subscription `index` for the personal list: a name the list does not
  // hold yet (the subscription's name added, then a number, when it does).
  std::optional<Line> copyOf(int index, int row) const;

  int groupCount() const { return static_cast<int>(m_groups.size()); }
  QGroupBox* group(int index) const { return m_groups[static_cast<size_t>(index)].box; }
  QTableWidget* table(int index) const { return m_groups[static_cast<size_t>(index)].table; }
  QLabel* listLabel(int index) const { return m_groups[static_cast<size_t>(index)].list; }
  QLabel* statusLabel(int index) const { return m_groups[static_cast<size_t>(index)].status; }
  QPushButton* updateButton(int index) const { return m_groups[static_cast<size_t>(index)].update; }
  QPushButton* copyButton(int index) const { return m_groups[static_cast<size_t>(index)].copy; }

 signals:
  // "复制到个人线路": the window adds the line to the personal list.
  void copyRequested(const zedade::Line& line);

 private:
  struct Group {
    QGroupBox* box = nullptr;
    QLabel* list = nullptr;
    QLabel* status = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* update = nullptr;
    QPushButton* copy = nullptr;
  };
  // A line's check, by subscription, name and address: it outlives a list that changes meanwhile.
  using LineKey = std::tuple<int, std::string, std::string>;
  struct LineCheckState {
    enum class Step { Waiting, Running, Done } step = Step::Waiting;
    std::optional<LineVerdict> verdict;
  };

  const std::vector<Line>* linesOf(int index) const;
  void refresh(int index);
  void refreshButtons();
  LineCheckState* checkOf(int id);
  void onCopy(int index);

  StartLists& m_lists;
  std::vector<Group> m_groups;
  std::map<int, LineKey> m_checkIds;
  std::map<LineKey, LineCheckState> m_checks;
};

}  // namespace zedade
