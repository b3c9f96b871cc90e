#include "ui/full_parse_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/html_viewer.h"
#include "ui/full_parse_window_names.h"
#include "ui/layouts.h"

namespace zedade::ui {

FullParseWindow::FullParseWindow() : Form(FullParseWindowLayout()) {
  browser()->setAccessibleName(QStringLiteral("全网解析播放器"));
}

FullParseWindow* FullParseWindow::Open(const std::function<void(FullParseWindow&)>& bind) {
  if (FullParseWindow* open = s_current.data()) {
    if (open->isMinimized()) {
      open->showNormal();
    }
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* window = new FullParseWindow();
  s_current = window;
  if (bind) bind(*window);
  window->centreOnScreen();
  window->show();
  return window;
}

void FullParseWindow::closeEvent(QCloseEvent* event) {
  // Once closing, it no longer counts as the open one: the next opening builds it afresh.
  if (s_current == this) s_current = nullptr;
  Form::closeEvent(event);
}

namespace names = full_parse_window_names;

HtmlViewer* FullParseWindow::browser() const { return control<HtmlViewer>(names::kBrowser); }
QPushButton* FullParseWindow::playButton() const { return control<QPushButton>(names::kPlayButton); }
QLineEdit* FullParseWindow::addressBox() const { return control<QLineEdit>(names::kAddressBox); }

}  // namespace zedade::ui
