#include "platform/html_viewer.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QDropEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>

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

bool sameAddress(const QUrl& a, const QUrl& b) { return a.toString(QUrl::FullyEncoded) == b.toString(QUrl::FullyEncoded); }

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

// The notice over the browser's lower edge: it follows the browser's size.
class HtmlViewer::Notice final : public QLabel {
 public:
  explicit Notice(HtmlViewer& browser) : QLabel(&browser), m_browser(browser) {
    setObjectName(QStringLiteral("browserNotice"));
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 170); color: white; padding: 6px 14px;"));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, [this] {
      if (m_onLink) m_onLink();
    });
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    browser.installEventFilter(this);
    hide();
  }

  void showText(const QString& text, std::optional<std::chrono::milliseconds> duration, const QString& link,
                std::function<void()> onLink) {
    m_onLink = std::move(onLink);
    if (link.isEmpty()) {
      setTextFormat(Qt::PlainText);
      setText(text);
      setAccessibleName(text);
    } else {
      setTextFormat(Qt::RichText);
      setText(text.toHtmlEscaped() + QStringLiteral(" <a href=\"#\" style=\"color: #9cf\">") + link.toHtmlEscaped() +
              QStringLiteral("</a>"));
      setAccessibleName(text + QLatin1Char(' ') + link);
    }
    setMaximumWidth(std::max(m_browser.width() - 24, 1));
    adjustSize();
    place();
    show();
    raise();
    if (duration) {
      m_hide.start(*duration);
    } else {
      m_hide.stop();
    }
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_browser && event->type() == QEvent::Resize) place();
    return false;
  }

 private:
  void place() { move((m_browser.width() - width()) / 2, m_browser.height() - height() - 12); }

  HtmlViewer& m_browser;
  QTimer m_hide;
  std::function<void()> m_onLink;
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
    if (!HardenedPage::acceptNavigationRequest(url, type, isMainFrame)) return false;
    if (isMainFrame && type == NavigationTypeRedirect) m_view->followRedirect(url);
    return true;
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
    followAddressLoad(info);
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    const std::shared_ptr<const RequestFilter> filter = m_requestWatch->requestFilter();
    if (!filter || !filter->blockedPageHtml) return;
    if (const std::optional<HostList> list = BlockedPageLoad(*m_requestWatch, *page->profile(), info.url())) {
      const std::string host = info.url().host(QUrl::FullyEncoded).toStdString();
      const QString html = QString::fromStdString(filter->blockedPageHtml(host, *list));
      // Not over a load the program started since.
      QTimer::singleShot(0, page, [this, page, html, load = m_addressLoads] {
        if (load == m_addressLoads) page->showOwnPage(html);
      });
    }
  });
  connect(m_requestWatch, &RequestWatch::mediaRequested, this,
          [this](const QUrl& url, const QUrl& pageUrl, MediaKind kind) {
            m_streams.add({url.toString(QUrl::FullyEncoded).toStdString(),
                           pageUrl.toString(QUrl::FullyEncoded).toStdString(),
                           this->page()->profile()->httpUserAgent().toStdString()},
                          kind);
            // A page that began loading while another was under way is known by its address.
            if (m_addressLoad == AddressLoad::Requested && sameAddress(pageUrl, m_addressUrl)) {
              m_addressLoad = AddressLoad::Started;
            }
            if (m_addressLoad == AddressLoad::Started || m_addressLoad == AddressLoad::Loaded) {
              emit addressMediaRequested();
            }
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
  ++m_addressLoads;
  m_addressLoad = AddressLoad::Requested;
  m_addressLoadRestarted = false;
  m_addressUrl = url;
  m_requestedUrl = url;
  page()->load(url);
  return true;
}

void HtmlViewer::followRedirect(const QUrl& url) {
  // The engine tells a load that began while another was under way by the address it ends at.
  if (m_addressLoad == AddressLoad::Requested) m_addressUrl = url;
}

void HtmlViewer::followAddressLoad(const QWebEngineLoadingInfo& info) {
  // A load replaced by another ends as aborted: it is not the page's failure.
  constexpr int kAborted = -3;
  // A load that starts while another is under way gets no start of its own: its end, for its own
  // address, is enough.
  const bool ours = m_addressLoad == AddressLoad::Started ||
                    (m_addressLoad == AddressLoad::Requested && sameAddress(info.url(), m_addressUrl));
  const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                     info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
  if (!ours && ended && m_addressLoad == AddressLoad::Requested && !m_addressLoadRestarted) {
    // The other load ended after ours began: the engine counts that end as the one load it was
    // following and says nothing more of ours. Starting ours again, with nothing else under way,
    // gives it a start and an end of its own.
    m_addressLoadRestarted = true;
    m_addressUrl = m_requestedUrl;
    page()->load(m_requestedUrl);
    return;
  }
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      if (ours) m_addressLoad = AddressLoad::Started;
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      if (!ours || info.errorCode() == kAborted) break;
      m_addressLoad = AddressLoad::Failed;
      emit addressFailed(info, BlockedPageLoad(*m_requestWatch, *page()->profile(), info.url()).has_value());
      break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      if (!ours || info.isErrorPage()) break;
      m_addressLoad = AddressLoad::Loaded;
      emit addressLoaded();
      break;
    default: break;
  }
}

void HtmlViewer::showNotice(const QString& text, std::optional<std::chrono::milliseconds> duration,
                            const QString& link, std::function<void()> onLink) {
  if (!m_notice) m_notice = new Notice(*this);
  static_cast<Notice*>(m_notice)->showText(text, duration, link, std::move(onLink));
}

void HtmlViewer::hideNotice() {
  if (m_notice) m_notice->hide();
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
