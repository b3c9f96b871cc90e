#include "playback/hand_over.h"

#include <QLabel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtGlobal>

#include <chrono>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEngineFrame>
#endif

#include "platform/html_viewer.h"

namespace zedade {
namespace {

constexpr int kNoticeMs = 5000;
const QString kNoticeText = QStringLiteral("已交给外部播放器");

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
  browser.showNotice(kNoticeText, std::chrono::milliseconds(kNoticeMs));
  // The notice goes with the page, unless something else has been said since.
  auto* hide = new QObject(page);
  QObject::connect(page, &QWebEnginePage::loadStarted, hide, [&browser, hide] {
    if (browser.notice() && browser.notice()->text() == kNoticeText) browser.hideNotice();
    hide->deleteLater();
  });
}

QLabel* HandOverNotice(const HtmlViewer& browser) { return browser.notice(); }

}  // namespace zedade
