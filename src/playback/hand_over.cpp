#include "playback/hand_over.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEngineFrame>
#endif

#include "platform/html_viewer.h"

namespace zedade {
namespace {

constexpr int kNoticeMs = 5000;
const QString kNoticeName = QStringLiteral("handOverNotice");

// Run in the program's own script world: the page's scripts cannot replace pause() there. Frames of
// another site are out of a frame's reach; where the engine lists frames, each runs it itself.
constexpr char kPauseScript[] = R"(
(function pauseAll(doc) {
  for (const media of doc.querySelectorAll('video, audio')) {
    try { media.pause(); } catch (e) {}
  }
  for (const frame of doc.querySelectorAll('iframe, frame')) {
    try { if (frame.contentDocument) pauseAll(frame.contentDocument); } catch (e) {}
  }
})(document);
)";

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
void pauseIn(QWebEngineFrame frame) {
  frame.runJavaScript(QString::fromLatin1(kPauseScript), QWebEngineScript::ApplicationWorld);
  for (const QWebEngineFrame& child : frame.children()) pauseIn(child);
}
#endif

// The notice over the browser's lower edge; it follows the browser's size and goes when the page
// loads another page.
class Notice final : public QLabel {
 public:
  explicit Notice(HtmlViewer& browser) : QLabel(QStringLiteral("已交给外部播放器"), &browser), m_browser(browser) {
    setObjectName(kNoticeName);
    setAccessibleName(text());
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 170); color: white; padding: 6px 14px;"));
    m_hide.setSingleShot(true);
    m_hide.setInterval(kNoticeMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    browser.installEventFilter(this);
    hide();
  }

  void showNow() {
    adjustSize();
    place();
    show();
    raise();
    m_hide.start();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_browser && event->type() == QEvent::Resize) place();
    return false;
  }

 private:
  void place() {
    move((m_browser.width() - width()) / 2, m_browser.height() - height() - 12);
  }

  HtmlViewer& m_browser;
  QTimer m_hide;
};

}  // namespace

void QuietAfterHandOver(HtmlViewer& browser) {
  QWebEnginePage* page = browser.page();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  pauseIn(page->mainFrame());
#else
  page->runJavaScript(QString::fromLatin1(kPauseScript), QWebEngineScript::ApplicationWorld);
#endif
  if (!page->isAudioMuted()) {
    page->setAudioMuted(true);
    // Another page of this browser has its sound again.
    auto* unmute = new QObject(page);
    QObject::connect(page, &QWebEnginePage::loadStarted, unmute, [page, unmute] {
      page->setAudioMuted(false);
      unmute->deleteLater();
    });
  }
  auto* notice = static_cast<Notice*>(HandOverNotice(browser));
  if (!notice) {
    notice = new Notice(browser);
    QObject::connect(page, &QWebEnginePage::loadStarted, notice, &QWidget::hide);
  }
  notice->showNow();
}

QLabel* HandOverNotice(const HtmlViewer& browser) {
  return browser.findChild<QLabel*>(kNoticeName, Qt::FindDirectChildrenOnly);
}

}  // namespace zedade
