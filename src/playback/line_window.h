#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "config/lines_file.h"
#include "platform/text.h"
#include "playback/line_verdict.h"
#include "playback/start_lists.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zedade {

class LineCheck;
class SubscriptionPanel;
struct LinesEdit;

// The line window "线路管理": the buttons' own lines and the personal list in one table (name,
// address, last check). The personal lines can be added, edited, removed, moved, imported from and
// exported to a file of the list's format; every change is written to the list's file at once.
// "检测" checks every line with the clipboard's address (else the start video page); results come in
// as they arrive, working lines first, and the check can be stopped. At most one window is open.
class LineWindow final : public QWidget {
  Q_OBJECT

 public:
  struct Context {
    StartLists& lists;    // the buttons' lines are shown, the personal list is changed, the filter holds
    Text startVideoPage;  // checked through each line when the clipboard is empty
  };

  explicit LineWindow(Context context);
  ~LineWindow() override;

  // Opens the window, or brings the open one forward.
  static LineWindow* Open(const Context& context);
  static LineWindow* current() { return s_current; }

  QTableWidget* table() const { return m_table; }
  QPushButton* checkButton() const { return m_checkButton; }
  SubscriptionPanel* subscriptionPanel() const { return m_subscriptions; }

  // What the buttons do once their dialog is answered. Each gives why it failed, or nothing.
  std::optional<std::string> addLine(const Line& line);
  std::optional<std::string> editLine(int personalIndex, const Line& line);
  std::optional<std::string> removeLine(int personalIndex);
  std::optional<std::string> moveLine(int personalIndex, int by);
  // Adds the lines of a file whose names are new; tells how many were added and what was skipped.
  std::string importFrom(const std::string& path);
  std::optional<std::string> exportTo(const std::string& path) const;

  // The verdict text a line shows, by its name; empty before its check.
  QString verdictTextOf(const QString& name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    int id = 0;
    Line line;
    bool builtIn = false;
    std::optional<LineVerdict> verdict;
    enum class Check { Idle, Waiting, Running } check = Check::Idle;
  };

  void reloadPersonal();
  std::optional<std::string> replacePersonal(const std::vector<Line>& lines);
  std::optional<std::string> apply(const LinesEdit& edit);
  std::vector<Line> personalLines() const;
  void refreshTable();
  std::optional<int> selectedPersonalIndex() const;
  Row* rowById(int id);
  void toggleCheck();
  void onLineChecked(int id, LineVerdict verdict);
  void onCheckFinished();
  void showProblem(const std::string& problem);
  // The play buttons' own line names, which no personal line may take.
  std::vector<std::string> buttonNames() const;
  std::optional<LineVerdict> rememberedVerdict(const std::string& address) const;

  void onAdd();
  void onEdit();
  void onRemove();
  void onMove(int by);
  void onImport();
  void onExport();

  Context m_context;
  std::vector<Row> m_rows;
  int m_nextId = 1;
  bool m_sortByVerdict = false;
  QTableWidget* m_table = nullptr;
  QPushButton* m_checkButton = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_emptyHint = nullptr;  // what a line is and how to add one, while the personal list is empty
  LineCheck* m_check = nullptr;
  SubscriptionPanel* m_subscriptions = nullptr;
  static inline QPointer<LineWindow> s_current;
};

}  // namespace zedade
