// The floor for the program's start-up: a bare browser window of the main window's client size,
// drawn the way the program draws its browser (the software scene graph, an off-the-record
// profile), loading the address given. Measured by bench/startup_time.sh beside the program.
//
// usage: zedade_bare_browser URL
#include <QApplication>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: zedade_bare_browser URL\n");
    return 2;
  }
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  auto* profile = new QWebEngineProfile(&app);
  QWebEngineView view;
  view.setPage(new QWebEnginePage(profile, &view));
  view.setFixedSize(986, 536);
  view.load(QUrl(QString::fromLocal8Bit(argv[1])));
  view.show();
  const int status = app.exec();
  delete view.page();
  return status;
}
