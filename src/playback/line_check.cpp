#include "playback/line_check.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>

#include "platform/hardened_page.h"
#include "platform/html_viewer.h"
#include "platform/media_request.h"
#include "platform/navigation_rule.h"
#include "platform/request_watch.h"
#include "playback/load_failure.h"

namespace zedade {
struct LineCheck::Page {
  HardenedPage* page = nullptr;   // deleted by the check
  RequestWatch* watch = nullptr;  // the page's child
  QTimer limit;
  QTimer mediaWait;
  int id = 0;
  bool busy = false;
  // The load of this line has started: what the page says before is about the line before.
  bool started = false;
  bool loading = false;   // between the engine's start of a load and its end
  bool settling = false;  // stopped while loading: free once the engine says the load ended
  QTimer settle;
  bool opened = false;
  int blockedBefore = 0;  // the watch's count when the line started
  bool spent = false;     // it played a media file: no later line may use it
};

LineCheck::LineCheck(QObject* parent) : QObject(parent) {}

LineCheck::~LineCheck() {
  // Quietly: nobody listens any more.
  m_waiting.clear();
  for (auto& page : m_pages) delete page->page;
  m_pages.clear();
}

bool LineCheck::running() const {
  return !m_waiting.empty() || std::any_of(m_pages.begin(), m_pages.end(), [](const auto& p) { return p->busy; });
}

int LineCheck::openPages() const {
  return static_cast<int>(std::count_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return p->busy; }));
}

void LineCheck::start(std::vector<Item> items) {
  if (running()) stop();
  if (items.empty()) {
    emit finished();
    return;
  }
  m_waiting.assign(items.begin(), items.end());
  startNext();
}

void LineCheck::stop() {
  m_waiting.clear();
  dropPages();
  emit finished();
}

void LineCheck::dropPages() {
  while (!m_pages.empty()) dropPage(*m_pages.back());
}

void LineCheck::dropPage(Page& page) {
  page.page->disconnect(this);
  page.watch->disconnect(this);
  // The page may be inside one of its own signals: it goes once the engine is done with it.
  page.page->deleteLater();
  const auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == &page; });
  if (found != m_pages.end()) m_pages.erase(found);
}

LineCheck::Page& LineCheck::newPage() {
  auto made = std::make_unique<Page>();
  Page* p = made.get();
  // The browsers' hardened page on their profile, unlike theirs muted (nobody sees or hears it), and
  // as the hardened page is, without pop-ups.
  p->page = new HardenedPage(HtmlViewer::sharedProfile());
  p->page->setAudioMuted(true);
  p->watch = new RequestWatch(p->page);
  p->watch->setRequestFilter(m_filter);
  RequestWatch::OfProfile(*p->page->profile())->setRequestFilter(m_filter);
  p->page->setUrlRequestInterceptor(p->watch);
  connect(p->watch, &RequestWatch::mediaRequested, this, [this, p](const QUrl&, const QUrl&, MediaKind kind) {
    if (!p->busy || !p->started) return;
    // A media element keeps what it played for the site's later pages in this one, which would then
    // play it without asking for it: the next line gets a new page. A playlist is fetched each time.
    p->spent = kind != MediaKind::Manifest;
    finish(*p, {LineVerdictKind::Video, LoadFailure::None, 0});
  });
  connect(p->page, &QWebEnginePage::loadingChanged, this, [this, p](const QWebEngineLoadingInfo& info) {
    p->loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    if (p->settling && !p->loading) {
      p->settling = false;
      p->settle.stop();
      // Not inside the engine's own signal: the next load starts once it has returned.
      QTimer::singleShot(0, this, &LineCheck::startNext);
    }
    if (!p->busy) return;
    if (p->loading) {
      p->started = true;
      return;
    }
    if (!p->started) return;  // the end of the line before's load
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      const bool blocked = BlockedPageLoad(*p->watch, *p->page->profile(), info.url()).has_value();
      finish(*p, FailedLoadVerdict(info, blocked));
    } else if (!p->opened && !info.isErrorPage()) {
      // Loaded, or stopped without a page: the server answered with a download (refused), or the
      // page stopped itself. Either way it opened; its media may still come.
      p->opened = true;
      p->mediaWait.start();
    }
  });
  const auto timedOut = [this, p] {
    finish(*p, p->opened ? LineVerdict{LineVerdictKind::NoVideo, LoadFailure::None, 0}
                         : LineVerdict{LineVerdictKind::CannotOpen, LoadFailure::TimedOut, 0});
  };
  // Precise: a coarse timer may end a wait up to a twentieth early.
  p->limit.setTimerType(Qt::PreciseTimer);
  p->mediaWait.setTimerType(Qt::PreciseTimer);
  p->limit.setSingleShot(true);
  connect(&p->limit, &QTimer::timeout, this, timedOut);
  p->mediaWait.setSingleShot(true);
  connect(&p->mediaWait, &QTimer::timeout, this, timedOut);
  // A stopped load that does not end soon leaves its page to the engine; a new one takes its place.
  p->settle.setSingleShot(true);
  p->settle.setInterval(1000);
  connect(&p->settle, &QTimer::timeout, this, [this, p] {
    dropPage(*p);
    startNext();
  });
  m_pages.push_back(std::move(made));
  return *p;
}

void LineCheck::startNext() {
  while (!m_waiting.empty()) {
    const auto idle =
        std::find_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return !p->busy && !p->settling; });
    if (idle == m_pages.end() && static_cast<int>(m_pages.size()) >= kAtOnce) return;
    Page& page = idle == m_pages.end() ? newPage() : **idle;
    const Item item = m_waiting.front();
    m_waiting.pop_front();
    startOn(page, item);
  }
}

void LineCheck::startOn(Page& page, const Item& item) {
  page.id = item.id;
  page.busy = true;
  page.started = false;
  page.loading = false;
  page.opened = false;
  page.blockedBefore = page.watch->blockedRequests();
  page.limit.setInterval(m_limits.page);
  page.mediaWait.setInterval(m_limits.mediaWait);
  emit lineStarted(item.id);

  const QUrl url = NavigationUrl(item.playAddress);
  if (!MayNavigate(url, true)) {
    page.started = true;  // nothing loads: the page is free for the next line
    finish(page, {LineVerdictKind::CannotOpen, LoadFailure::Blocked, 0});
    return;
  }
  page.limit.start();
  page.page->load(url);
  // Shown as a tab is, though no view shows it: a hidden page's timers run about once a second and
  // its media may wait to load, so a line whose player starts from a timer would be judged late.
  // Once: it stays shown from line to line. (Before its first load a page has nothing to show and
  // takes the wish for later.)
  if (!page.page->isVisible()) page.page->setVisible(true);
}

void LineCheck::finish(Page& page, LineVerdict verdict) {
  if (!page.busy) return;  // finished already: a late signal
  page.busy = false;
  page.limit.stop();
  page.mediaWait.stop();
  verdict.blockedRequests = page.watch->blockedRequests() - page.blockedBefore;
  const int id = page.id;
  if (page.spent) {
    dropPage(page);
  } else if (page.loading) {
    // A page still loading would not tell the next line's load from its own (the engine says a load
    // started only when the page was idle): it is stopped and takes the next line once its load ended.
    page.page->triggerAction(QWebEnginePage::Stop);
    page.settling = page.loading;
    if (page.settling) page.settle.start();
  } else if (!page.started) {
    dropPage(page);  // its load was asked for but never began: nothing says when it ends
  }
  emit lineChecked(id, verdict);
  startNext();
  if (!running()) {
    // Pages are kept for a check only: between checks no page runs.
    dropPages();
    emit finished();
  }
}

}  // namespace zedade
