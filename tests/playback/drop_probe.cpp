// The two sides of a drag between programs, for tests/playback/drop_test.sh:
//
//   zedade_drop_probe source FILE        a small window at the screen's top left whose press starts
//                                        a drag of the local file FILE (its address and a text);
//                                        prints "drag ended ACTION" when the drag is over
//   zedade_drop_probe main|full URL      the real main window or the real second player window,
//                                        its browser sent to URL; prints "loaded" once it is
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

#include "app/bindings.h"
#include "platform/html_viewer.h"
#include "playback/browser_guard.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace {

class DragSource final : public QLabel {
 public:
  explicit DragSource(QString file) : QLabel(QStringLiteral("drag me")), m_file(std::move(file)) {
    setAlignment(Qt::AlignCenter);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setGeometry(0, 0, 160, 160);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(m_file)});
    data->setText(QUrl::fromLocalFile(m_file).toString());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    std::printf("drag ended %d\n", static_cast<int>(action));
    std::fflush(stdout);
  }

 private:
  QString m_file;
};

void reportLoaded(zedade::HtmlViewer* browser) {
  QObject::connect(browser, &QWebEngineView::loadFinished, [](bool) {
    std::printf("loaded\n");
    std::fflush(stdout);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: zedade_drop_probe source FILE | main URL | full URL\n");
    return 2;
  }
  const std::string mode = argv[1];
  const QString argument = QString::fromLocal8Bit(argv[2]);
  if (mode == "source") {
    DragSource source(argument);
    source.show();
    return app.exec();
  }
  const zedade::Addresses addresses = zedade::Addresses::onHost("127.0.0.1:9");
  zedade::StartLists lists(zedade::ButtonLinesOf(addresses));
  zedade::SubclassTable table;
  zedade::SetActiveSubclassTable(&table);
  int code = 2;
  if (mode == "main") {
    auto* window = new zedade::ui::MainWindow();
    zedade::BindMainWindow(*window, addresses, lists, table);
    window->move(200, 0);
    window->show();
    reportLoaded(window->browser());
    window->browser()->setAddress(argument.toStdString());
    code = app.exec();
    delete window;
  } else if (mode == "full") {
    zedade::OpenFullParseWindow(addresses, lists);
    zedade::ui::FullParseWindow* window = zedade::ui::FullParseWindow::current();
    window->move(200, 0);
    reportLoaded(window->browser());
    window->browser()->setAddress(argument.toStdString());
    code = app.exec();
  }
  zedade::SetActiveSubclassTable(nullptr);
  zedade::HtmlViewer::ReleaseSharedProfile();
  return code;
}
