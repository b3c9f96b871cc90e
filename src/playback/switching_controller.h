#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/lines_file.h"
#include "platform/text.h"
#include "playback/line_switching.h"

class QWebEngineLoadingInfo;

namespace zedade {

class HtmlViewer;
struct StartLists;

// The lines a play may go through, in list order: the personal lines as listed, the subscribed
// lines, then the buttons' own lines.
std::vector<Line> ListedLines(const StartLists& lists);

// Whether plays move on to the next line by themselves, and the person's choice of it (remembered).
bool AutoSwitchOn(const StartLists& lists);
void SetAutoSwitch(StartLists& lists, bool on);

// Plays copied addresses in one browser. A play goes first through the chosen line (a button's own,
// or one picked from its line menu), and, with switching on, when that line's page fails (it does
// not load, or asks for no media within switch_after of its load) through the next line of the
// switching order, saying over the browser's lower edge what failed and what comes next; it stops
// at the first line whose page asks for media, or when every line failed. Every line tried is
// remembered in the start lists' play memory. A new play, stop(), or the window's closing ends a
// switching at once: nothing more of it is loaded.
class SwitchingController final : public QObject {
  Q_OBJECT

 public:
  // `afterLoad` runs after each load the controller starts (the main window's guard);
  // `manageLines` opens the line window (offered when every line failed). The controller is the
  // browser's child; `lists` must outlive it.
  SwitchingController(HtmlViewer& browser, StartLists& lists, std::function<void()> afterLoad = {},
                      std::function<void()> manageLines = {});
  ~SwitchingController() override;

  // The controller of `browser`; null when it has none.
  static SwitchingController* Of(const HtmlViewer& browser);
  // The controller whose browser played last (the next-line keys'); null before any play.
  static SwitchingController* LastPlayed();

  // A press of a play button whose own line is at `ownLine`: the line that last played a page of
  // the same site goes first when there is one, else the button's own.
  void press(const Text& pageAddress, const std::string& ownLine);
  // A line chosen by the person (the line menu, the recent pages): it goes first.
  void play(const Text& pageAddress, const std::string& lineAddress);
  // Plays the current page through the next (`direction` 1) or previous (-1) line of the order of
  // its play, around the end; nothing before the first play.
  void nextLine(int direction);
  // Ends the switching in progress; the page stays.
  void stop();

  bool switching() const { return m_switching && !m_switching->finished(); }
  // The order of the current play, and the line of it playing (or tried last).
  const std::vector<Line>& order() const { return m_order; }
  std::optional<Line> currentLine() const;

  // How long a loaded page may go without a media request; the configuration's switch_after unless
  // set (tests take less than its 3 s minimum).
  void setSwitchAfter(std::chrono::milliseconds wait) { m_switchAfter = wait; }

 signals:
  // A line of the play started loading.
  void lineStarted(const zedade::Line& line);
  // The play ended: a line plays, or every line failed.
  void finished(bool played);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void playFirst(const Text& pageAddress, const std::string& lineAddress, bool orSiteLine);
  void startAt(size_t position);
  void loadCurrent();
  void handle(const LineSwitching::Step& step);
  void noteTries();
  const Line& rowLine(size_t index) const;
  std::chrono::milliseconds switchAfter() const;

  HtmlViewer& m_browser;
  StartLists& m_lists;
  std::function<void()> m_afterLoad;
  std::function<void()> m_manageLines;
  QTimer m_deadline;
  Text m_page;
  std::vector<Line> m_order;
  size_t m_position = 0;                 // where the row starts in m_order
  size_t m_rowSize = 0;                  // lines of the row: from m_position on, around the end
  std::optional<LineSwitching> m_switching;
  size_t m_noted = 0;                    // tries already remembered
  unsigned m_generation = 0;             // counts plays: a deferred load of an old one does nothing
  std::optional<std::chrono::milliseconds> m_switchAfter;
};

}  // namespace zedade
