/*
 * Builds a play's switching order from every listed line, ranked by its standing for the page, and
 * drives a LineSwitching state machine through it. Browser signals (load failed, loaded, media
 * requested) and the single-shot deadline each pass now() into m_switching, and handle() acts on
 * the Step it returns: wait, load the next line, or end. m_position and m_rowSize pick a row out
 * of m_order that wraps around the end, and rowLine maps the machine's line indices onto it. Every
 * new try is written to the play memory through noteTries, with m_noted counting those done, and
 * m_generation is raised on each stop or start so that a deferred load from an earlier play does
 * nothing.
 */
#include "playback/switching_controller.h"

#include <QEvent>
#include <QWebEngineLoadingInfo>

#include <algorithm>
#include <ctime>

#include "config/line_address.h"
#include "config/play_settings.h"
#include "platform/html_viewer.h"
#include "platform/shown_name.h"
#include "playback/line_ranking.h"
#include "playback/load_failure.h"
#include "playback/start_lists.h"
#include "playback/switching_text.h"

namespace zedade {
namespace {

// How long the notice naming a line that played after a switch stays shown.
constexpr std::chrono::milliseconds kPlayingTextTime{5000};

// The controller that started the last play, shared by every browser; the QPointer becomes null
// once that controller is deleted.
QPointer<SwitchingController>& lastPlayed() {
  static QPointer<SwitchingController> controller;
  return controller;
}

// Steady-clock time, so deadlines do not move when the wall clock changes; std::time is used only
// for what is remembered.
PlayTime now() {
  return std::chrono::duration_cast<PlayTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// A line listed in several places appears once per place; playFirst takes the first one whose
// address matches.
std::vector<Line> ListedLines(const StartLists& lists) {
  std::vector<Line> lines = lists.personalLines.lines();
  if (lists.subscriptions) {
    for (const auto& state : lists.subscriptions->states()) {
      if (state.list) lines.insert(lines.end(), state.list->lines.begin(), state.list->lines.end());
    }
  }
  for (const Line& line : lists.buttonLines.all()) lines.push_back(line);
  return lines;
}

bool AutoSwitchOn(const StartLists& lists) {
  return AutoSwitchOn(lists.playSettings, lists.playMemory.autoSwitch(), !lists.personalLines.lines().empty());
}

void SetAutoSwitch(StartLists& lists, bool on) { lists.playMemory.setAutoSwitch(on); }

SwitchingController::SwitchingController(HtmlViewer& browser, StartLists& lists, std::function<void()> afterLoad,
                                         std::function<void()> manageLines)
    : QObject(&browser),
      m_browser(browser),
      m_lists(lists),
      m_afterLoad(std::move(afterLoad)),
      m_manageLines(std::move(manageLines)) {
  setObjectName(QStringLiteral("switchingController"));
  m_deadline.setSingleShot(true);
  // A coarse timer may end a page's wait for media up to 5 % late (0.4 s of 8 s).
  m_deadline.setTimerType(Qt::PreciseTimer);
  // A deadline that fires after the switching has finished is ignored.
  connect(&m_deadline, &QTimer::timeout, this, [this] {
    if (switching()) handle(m_switching->tick(now()));
  });
  connect(&browser, &HtmlViewer::addressFailed, this, [this](const QWebEngineLoadingInfo& info, bool blocked) {
    if (!switching()) return;
    const LineVerdict verdict = FailedLoadVerdict(info, blocked);
    handle(m_switching->loadFailed(verdict.failure, verdict.code, now()));
  });
  connect(&browser, &HtmlViewer::addressLoaded, this, [this] {
    if (switching()) handle(m_switching->pageLoaded(now()));
  });
  connect(&browser, &HtmlViewer::addressMediaRequested, this, [this] {
    if (switching()) handle(m_switching->mediaRequested(now()));
  });
  // Closing the window ends the switching before anything else can load.
  if (browser.window()) browser.window()->installEventFilter(this);
}

SwitchingController::~SwitchingController() = default;

// Found by the object name set in the constructor, among the browser's direct children only.
SwitchingController* SwitchingController::Of(const HtmlViewer& browser) {
  return browser.findChild<SwitchingController*>(QStringLiteral("switchingController"), Qt::FindDirectChildrenOnly);
}

SwitchingController* SwitchingController::LastPlayed() { return lastPlayed().data(); }

bool SwitchingController::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the close go on, with the switching already stopped.
  if (watched == m_browser.window() && event->type() == QEvent::Close) stop();
  return false;
}

std::chrono::milliseconds SwitchingController::switchAfter() const {
  // A value set through setSwitchAfter wins over the configuration's switch_after, converted to
  // milliseconds.
  return m_switchAfter.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(m_lists.playSettings.switchAfter));
}

std::optional<Line> SwitchingController::currentLine() const {
  if (!m_switching) return std::nullopt;
  return rowLine(m_switching->current());
}

const Line& SwitchingController::rowLine(size_t index) const {
  // Index 0 of the machine is m_position: with 5 lines, m_position 3 and index 3, this gives
  // m_order[(3 + 3) % 5] = m_order[1].
  return m_order[(m_position + index) % m_order.size()];
}

void SwitchingController::press(const Text& pageAddress, const std::string& ownLine) {
  playFirst(pageAddress, ownLine, true);
}

void SwitchingController::play(const Text& pageAddress, const std::string& lineAddress) {
  playFirst(pageAddress, lineAddress, false);
}

void SwitchingController::playFirst(const Text& pageAddress, const std::string& lineAddress, bool orSiteLine) {
  // The previous play is stopped first, so its tries are remembered before the new order is built.
  stop();
  std::vector<Line> listed = ListedLines(m_lists);
  auto chosen = std::find_if(listed.begin(), listed.end(), [&](const Line& line) { return line.address == lineAddress; });
  // An address in no list is put first as a line named by its host, so it is still ranked and
  // played.
  if (chosen == listed.end()) chosen = listed.insert(listed.begin(), Line{LineHost(lineAddress), lineAddress, {}});
  size_t chosenIndex = static_cast<size_t>(chosen - listed.begin());
  std::vector<std::string> addresses;
  for (const Line& line : listed) addresses.push_back(line.address);
  const std::vector<LineStanding> standings = StandingsOf(addresses, Utf8(pageAddress), m_lists.playMemory);
  if (orSiteLine && AutoSwitchOn(m_lists)) {
    // The line that played this site, while it still plays.
    const auto siteLine = std::find_if(standings.begin(), standings.end(), [](const LineStanding& standing) {
      return standing.playedThisSite && standing.last && standing.last->verdict.kind == LineVerdictKind::Video;
    });
    // The standing's index is used as an index into listed, since the standings were asked for in
    // listed order.
    if (siteLine != standings.end()) chosenIndex = static_cast<size_t>(siteLine - standings.begin());
  }
  const std::vector<size_t> order = SwitchingOrder(standings, chosenIndex, static_cast<WallTime>(std::time(nullptr)));
  m_page = pageAddress;
  m_order.clear();
  for (size_t index : order) m_order.push_back(listed[index]);
  startAt(0);
}

void SwitchingController::nextLine(int direction) {
  if (m_order.empty()) return;
  const size_t count = m_order.size();
  // The line playing or tried last, counted from m_position; after stop() only the row's start is
  // known.
  const size_t current = m_switching ? (m_position + m_switching->current()) % count : m_position;
  stop();
  // For example, with count 4 and current 0, direction -1 gives (0 + 4 + 3) % 4 = 3, the last
  // line, and direction 1 gives 1.
  startAt((current + count + (direction < 0 ? count - 1 : 1)) % count);
}

void SwitchingController::stop() {
  // Raised even when nothing is switching, so that a pending deferred load is dropped.
  ++m_generation;
  m_deadline.stop();
  if (switching()) {
    // Tries are noted before the reset, which discards them.
    noteTries();
    m_switching.reset();
    m_browser.hideNotice();
  }
}

void SwitchingController::startAt(size_t position) {
  ++m_generation;
  m_position = position;
  // With switching off, the row is only the line at position.
  m_rowSize = AutoSwitchOn(m_lists) ? m_order.size() : 1;
  m_switching.emplace(m_rowSize, switchAfter(), now());
  m_noted = 0;
  lastPlayed() = this;
  loadCurrent();
}

void SwitchingController::loadCurrent() {
  const Line& line = rowLine(m_switching->current());
  m_browser.setAddress(LinePlayAddress(line.address, m_page));
  if (m_afterLoad) m_afterLoad();
  emit lineStarted(line);
  // The first deadline is the machine's own; a time already past starts the timer at 0.
  m_deadline.start(std::max(m_switching->step().until - now(), PlayTime{0}));
}

void SwitchingController::handle(const LineSwitching::Step& step) {
  // Tries added by this step are remembered before it is acted on, including the failure that led
  // to NextLine.
  noteTries();
  using Kind = LineSwitching::Step::Kind;
  switch (step.kind) {
    case Kind::Wait: {
      const auto left = std::max(step.until - now(), PlayTime{0});
      m_deadline.start(left);
      break;
    }
    case Kind::NextLine: {
      m_deadline.stop();
      const LineSwitching::Try& failed = m_switching->tries().back();
      // step.line + 1 is the next line's 1-based number out of m_rowSize.
      m_browser.showNotice(QString::fromStdString(SwitchingText(rowLine(failed.line).name, failed.verdict,
                                                                rowLine(step.line).name, step.line + 1,
                                                                m_rowSize)));
      // Not inside the engine's own signal: the next line loads once it is done.
      QTimer::singleShot(0, this, [this, generation = m_generation] {
        // The generation check skips the load if stop() or a new play came in between.
        if (generation == m_generation && switching()) loadCurrent();
      });
      break;
    }
    case Kind::Played:
      m_deadline.stop();
      if (step.line > 0) {
        m_browser.showNotice(QString::fromStdString(PlayingText(rowLine(step.line).name)), kPlayingTextTime);
      }
      emit finished(true);
      break;
    case Kind::AllFailed:
      m_deadline.stop();
      // A single-line row shows no notice; only finished(false) reports the failure.
      if (m_rowSize > 1) {
        // The line-window button is offered only when a manageLines callback was given.
        m_browser.showNotice(QString::fromUtf8(kAllLinesFailedText), std::nullopt,
                             m_manageLines ? QStringLiteral("线路管理…") : QString(), m_manageLines);
      }
      emit finished(false);
      break;
  }
}

void SwitchingController::noteTries() {
  if (!m_switching) return;
  const auto& tries = m_switching->tries();
  for (; m_noted < tries.size(); ++m_noted) {
    const LineSwitching::Try& tried = tries[m_noted];
    const bool played = tried.verdict.kind == LineVerdictKind::Video;
    // The page's own title, not the address the engine shows in its place.
    QString title = m_browser.title();
    // Failed tries, and titles equal to the URL in either form, are saved with an empty title.
    if (!played || title == m_browser.url().toString() || title == m_browser.url().toDisplayString()) title.clear();
    const PlayEntry entry{static_cast<WallTime>(std::time(nullptr)), Utf8(m_page), title.toStdString(),
                          rowLine(tried.line).address, played, tried.timeToMedia};
    // A problem writing the memory is only logged, and the play goes on.
    if (const auto problem = m_lists.playMemory.notePlay(entry, tried.verdict)) {
      qWarning("zedade: %s", problem->c_str());
    }
  }
}

}  // namespace zedade
