#include "platform/html_viewer.h"

#include <QApplication>
#include <QChildEvent>
#include <QDropEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/hardened_page.h"
#include "platform/navigation_rule.h"
#include "platform/qt_text.h"
#include "platform/request_watch.h"

namespace zedade {
namespace {

QWebEngineProfile*& profileSlot() {
  static QWebEngineProfile* profile = nullptr;
  return profile;
}

// A browser drawn through OpenGL makes Qt compose its whole window, browser included, at every
// repaint of any control in it: the main window's notice moves every 5 ms. Drawn in software, the
// browser paints into the window like any control, and only what changed is flushed. Must happen
// before the first page; a scene graph asked for explicitly (QT_QUICK_BACKEND) wins.
void drawBrowsersInSoftware() {
  if (QQuickWindow::sceneGraphBackend().isEmpty() && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  }
}

}  // namespace

// Keeps drags that began outside the browser's own page away from the page and its navigation. It
// sits on the view and on every widget that Qt WebEngine puts inside it (the render widget arrives
// with the first page).
class HtmlViewer::DropFilter final : public QObject {
 public:
  explicit DropFilter(HtmlViewer* view) : QObject(view), m_view(view) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (m_view->isOwnDrag(drop->source())) return false;
        drop->ignore();
        return true;
      }
      default: return false;
    }
  }

 private:
  HtmlViewer* m_view;
};

// The hardened page, with what a browser adds to it: pop-ups (through its view's new-window
// handler) and the program's own page about a blocked host.
class HtmlViewer::Page final : public HardenedPage {
 public:
  Page(QWebEngineProfile* profile, HtmlViewer* view) : HardenedPage(profile, view), m_view(view) {}

  void showOwnPage(const QString& html) {
    m_ownPagePending = true;
    setHtml(html);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // The program's own page about a blocked host, set as HTML, arrives as a data: address.
    if (m_ownPagePending && isMainFrame && url.scheme() == QLatin1String("data")) {
      m_ownPagePending = false;
      return true;
    }
    return HardenedPage::acceptNavigationRequest(url, type, isMainFrame);
  }
  void navigationRefused(const QUrl& url) override { emit m_view->navigationRefused(url); }

  QWebEnginePage* createWindow(WebWindowType) override {
    if (m_view->m_newWindowHandler && !m_view->m_newWindowHandler()) return nullptr;
    if (m_view->m_popups->open >= kMaxOpenPopups) {
      emit m_view->popupRefused();
      return nullptr;
    }
    QWebEngineView* popup = m_view->openPopup();
    return popup ? popup->page() : nullptr;
  }

 private:
  HtmlViewer* m_view;
  bool m_ownPagePending = false;
};

HtmlViewer::HtmlViewer(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new Page(sharedProfile(), this);
  m_requestWatch = new RequestWatch(this);
  page->setUrlRequestInterceptor(m_requestWatch);
  // A page whose host is blocked failed to load: the program's own page says why, once the engine
  // is done with the failed load.
  connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    const std::shared_ptr<const RequestFilter> filter = m_requestWatch->requestFilter();
    if (!filter || !filter->blockedPageHtml) return;
    if (const std::optional<HostList> list = BlockedPageLoad(*m_requestWatch, *page->profile(), info.url())) {
      const std::string host = info.url().host(QUrl::FullyEncoded).toStdString();
      const QString html = QString::fromStdString(filter->blockedPageHtml(host, *list));
      QTimer::singleShot(0, page, [page, html] { page->showOwnPage(html); });
    }
  });
  connect(m_requestWatch, &RequestWatch::mediaRequested, this,
          [this](const QUrl& url, const QUrl& pageUrl, MediaKind kind) {
            m_streams.add({url.toString(QUrl::FullyEncoded).toStdString(),
                           pageUrl.toString(QUrl::FullyEncoded).toStdString(),
                           this->page()->profile()->httpUserAgent().toStdString()},
                          kind);
          });
  setPage(page);
  setZoomFactor(1.0);  // the middle text size
  connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { m_statusText = FromQString(url); });
  m_dropFilter = new DropFilter(this);
  installEventFilter(m_dropFilter);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->installEventFilter(m_dropFilter);
}

bool HtmlViewer::isOwnDrag(const QObject* source) const {
  for (const QObject* object = source; object; object = object->parent()) {
    if (object == this) return true;
  }
  return false;
}

void HtmlViewer::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(m_dropFilter);
  QWebEngineView::childEvent(event);
}

void HtmlViewer::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

HtmlViewer::~HtmlViewer() {
  // The page must go before the view's render widget.
  delete page();
}

bool HtmlViewer::setAddress(const Text& address) {
  const QUrl parsed = NavigationUrl(address);
  const QUrl url = parsed.isEmpty() ? QUrl(QStringLiteral("about:blank")) : parsed;
  if (!MayNavigate(url, true)) {
    emit navigationRefused(url);
    return false;
  }
  m_address = address;
  page()->load(url);
  return true;
}

void HtmlViewer::setRequestFilter(const std::shared_ptr<const RequestFilter>& filter) {
  m_requestWatch->setRequestFilter(filter);
  // The profile's watch stops what no page's watch sees; every browser has the program's one filter.
  RequestWatch::OfProfile(*page()->profile())->setRequestFilter(filter);
}

void HtmlViewer::setNewWindowHandler(NewWindowHandler handler) {
  m_newWindowHandler = std::move(handler);
  page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, bool(m_newWindowHandler));
}

QWebEngineView* HtmlViewer::openPopup() {
  auto* popup = new HtmlViewer(nullptr);
  popup->m_popups = m_popups;
  popup->setRequestFilter(m_requestWatch->requestFilter());
  ++m_popups->open;
  connect(popup, &QObject::destroyed, [count = m_popups] { --count->open; });
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->resize(800, 600);
  popup->show();
  emit popupOpened(popup);
  return popup;
}

QWebEngineProfile* HtmlViewer::sharedProfile() {
  QWebEngineProfile*& profile = profileSlot();
  if (!profile) {
    drawBrowsersInSoftware();
    profile = new QWebEngineProfile();  // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);  // pop-ups need a user gesture
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    profile->setUrlRequestInterceptor(new RequestWatch(profile, RequestWatch::Scope::Profile));
    // The program writes no file for a page.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
  }
  return profile;
}

void HtmlViewer::ReleaseSharedProfile() {
  // Deletions that no event loop will carry out any more: windows closed with WA_DeleteOnClose,
  // pages that a line check is done with.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Browsers still open go now, each page before its view (~HtmlViewer): no page may outlive the
  // profile, or the engine frees the page's parts after the profile's.
  QList<QPointer<HtmlViewer>> browsers;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* browser = qobject_cast<HtmlViewer*>(widget)) browsers.append(browser);
  }
  for (const QPointer<HtmlViewer>& browser : browsers) delete browser.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profileSlot();
  profileSlot() = nullptr;
}

QUrl NavigationUrl(const Text& address) {
  QString text = ToQString(address);
  if (text.isEmpty()) return {};
  const int query = text.indexOf(QLatin1Char('?'));
  if (query >= 0 && text.indexOf(QLatin1String("://"), query) > query) {
    const int hash = text.indexOf(QLatin1Char('#'), query);
    if (hash >= 0)
      text.replace(hash, text.size() - hash, text.mid(hash).replace(QLatin1Char('#'), QLatin1String("%23")));
  }
  return QUrl(text, QUrl::TolerantMode);
}

}  // namespace zedade
