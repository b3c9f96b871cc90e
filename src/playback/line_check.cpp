#include "playback/line_check.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>

#include "platform/hardened_page.h"
#include "platform/html_viewer.h"
#include "platform/navigation_rule.h"
#include "platform/request_watch.h"
#include "playback/load_failure.h"

namespace zedade {
struct LineCheck::Running {
  int id = 0;
  HardenedPage* page = nullptr;   // deleted by the check
  RequestWatch* watch = nullptr;  // the page's child
  QTimer limit;
  QTimer mediaWait;
  bool opened = false;
};

LineCheck::LineCheck(QObject* parent) : QObject(parent) {}

LineCheck::~LineCheck() {
  // Quietly: nobody listens any more.
  m_waiting.clear();
  for (auto& running : m_running) delete running->page;
  m_running.clear();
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
  for (auto& running : m_running) delete running->page;
  m_running.clear();
  emit finished();
}

void LineCheck::startNext() {
  while (static_cast<int>(m_running.size()) < kAtOnce && !m_waiting.empty()) {
    const Item item = m_waiting.front();
    m_waiting.pop_front();
    auto running = std::make_unique<Running>();
    Running* r = running.get();
    r->id = item.id;
    // The browsers' hardened page on their profile, unlike theirs muted (nobody sees or hears it)
    // and, as the hardened page is, without pop-ups.
    r->page = new HardenedPage(HtmlViewer::sharedProfile());
    r->page->setAudioMuted(true);
    r->watch = new RequestWatch(r->page);
    r->watch->setRequestFilter(m_filter);
    RequestWatch::OfProfile(*r->page->profile())->setRequestFilter(m_filter);
    r->page->setUrlRequestInterceptor(r->watch);
    connect(r->watch, &RequestWatch::mediaRequested, this, [this, r] {
      finish(r, {LineVerdictKind::Video, LoadFailure::None, 0});
    });
    connect(r->page, &QWebEnginePage::loadingChanged, this, [this, r](const QWebEngineLoadingInfo& info) {
      if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        const bool blocked = BlockedPageLoad(*r->watch, *r->page->profile(), info.url()).has_value();
        finish(r, FailedLoadVerdict(info, blocked));
      } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage() && !r->opened) {
        r->opened = true;
        r->mediaWait.start();
      }
    });
    const auto timedOut = [this, r] {
      finish(r, r->opened ? LineVerdict{LineVerdictKind::NoVideo, LoadFailure::None, 0}
                          : LineVerdict{LineVerdictKind::CannotOpen, LoadFailure::TimedOut, 0});
    };
    r->limit.setSingleShot(true);
    r->limit.setInterval(m_limits.page);
    connect(&r->limit, &QTimer::timeout, this, timedOut);
    r->mediaWait.setSingleShot(true);
    r->mediaWait.setInterval(m_limits.mediaWait);
    connect(&r->mediaWait, &QTimer::timeout, this, timedOut);
    m_running.push_back(std::move(running));
    emit lineStarted(item.id);

    const QUrl url = NavigationUrl(item.playAddress);
    if (!MayNavigate(url, true)) {
      finish(r, {LineVerdictKind::CannotOpen, LoadFailure::Other, 0});
      continue;
    }
    r->limit.start();
    r->page->load(url);
  }
}

void LineCheck::finish(Running* which, LineVerdict verdict) {
  const auto found = std::find_if(m_running.begin(), m_running.end(), [&](const auto& r) { return r.get() == which; });
  if (found == m_running.end()) return;  // finished already: a late signal
  std::unique_ptr<Running> done = std::move(*found);
  m_running.erase(found);
  done->limit.stop();
  done->mediaWait.stop();
  // The page may be inside one of its own signals: it goes once the engine is done with it.
  done->page->disconnect(this);
  done->watch->disconnect(this);
  verdict.blockedRequests = done->watch->blockedRequests();
  done->page->deleteLater();
  emit lineChecked(done->id, verdict);
  startNext();
  if (!running()) emit finished();
}

}  // namespace zedade
