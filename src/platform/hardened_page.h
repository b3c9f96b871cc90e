#pragma once

#include <QWebEnginePage>

namespace zedade {

// A page for hostile content, as every page of the program is: no permission is granted
// (location, notifications, camera, microphone, screen capture, clipboard reading) and nobody is
// asked; script dialogs stay silent and answer "no", except a page's question whether to leave it,
// which is answered "leave" (a page may run its beforeunload handler but may not keep the program
// from going elsewhere); the console is quiet; every navigation follows MayNavigate; and no page
// opens a window. A page that may open windows says so by overriding createWindow.
class HardenedPage : public QWebEnginePage {
 public:
  explicit HardenedPage(QWebEngineProfile* profile, QObject* parent = nullptr);

 protected:
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString& text) override;
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  // A navigation that the rule refused.
  virtual void navigationRefused(const QUrl&) {}
};

}  // namespace zedade
