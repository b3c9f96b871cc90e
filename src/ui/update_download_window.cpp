#include "ui/update_download_window.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "ui/layouts.h"
#include "ui/update_download_window_names.h"

namespace zedade::ui {

UpdateDownloadWindow::UpdateDownloadWindow() : Form(UpdateDownloadWindowLayout()) {}

void UpdateDownloadWindow::RunModal(const std::function<void(UpdateDownloadWindow&)>& createdHandler) {
  QPointer<UpdateDownloadWindow> window = new UpdateDownloadWindow();
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (createdHandler) createdHandler(*window);
  if (!window) return;
  window->centreOnScreen();
  window->show();
  loop.exec();
}

namespace names = update_download_window_names;

QLabel* UpdateDownloadWindow::percentLabel() const { return control<QLabel>(names::kPercentLabel); }
QLabel* UpdateDownloadWindow::doneLabel() const { return control<QLabel>(names::kDoneLabel); }
QLabel* UpdateDownloadWindow::totalLabel() const { return control<QLabel>(names::kTotalLabel); }
QProgressBar* UpdateDownloadWindow::progressBar() const { return control<QProgressBar>(names::kProgressBar); }
Timer* UpdateDownloadWindow::progressTimer() const { return timer(names::kProgressTimer); }

}  // namespace zedade::ui
