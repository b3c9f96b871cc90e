// Hostile pages against the real windows: the browsers reach the web only, whoever asks (a page, a
// pop-up, the main browser's new-window handler, the program); downloads write nothing; pop-ups
// need a user gesture and are few.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <map>
#include <mutex>

#include "app/bindings.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "platform/qt_text.h"
#include "qt_wait.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::LoopbackServer;
using testing::pumpEvents;
using testing::staysFalse;
using testing::waitUntil;

// Scheme handed to QDesktopServices in SetUp, so any attempt to give the desktop an address
// outside the web reaches ExternalHandler and is counted rather than starting a program.
constexpr char kCustomScheme[] = "zedade-test";

// Stands in for whatever the desktop would start for a scheme that is not the web's.
class ExternalHandler : public QObject {
  Q_OBJECT
 public:
  // How many times the desktop was asked to open a custom-scheme address; every test expects it to
  // stay 0.
  int calls = 0;
 public slots:
  void open(const QUrl&) { ++calls; }
};

// One loopback HTTP server records every request target. The temporary directory holds a local
// HTML page and an empty downloads folder, and a shown main window is bound to addresses on the
// server. A test judges an escape by a request under /leak/, a desktop handler call, a changed
// document or an extra top-level browser.
class HostilePages : public ::testing::Test {
 protected:
  // The request handler runs on the server's own thread, so pages and targets are only touched
  // under mutex, here and in addPage and received.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Every GET matches ".*", so a path no test added still gets a page and is still logged. The
    // target is recorded before the response is chosen, so a redirect or a download request also
    // shows up in received().
    server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      targets.push_back(request.target);
      if (request.path == "/redirect-to-local") {
        // A click on /redirect-to-local is a plain web request that the server logs, and its
        // answer points the browser at the local file's file URL. The cases flagged webNavigation
        // expect the browser not to follow that second hop.
        response.set_redirect(localUrl());
      } else if (request.path == "/download") {
        response.set_header("Content-Disposition", "attachment; filename=\"update.bin\"");
        response.set_content("downloaded bytes", "application/octet-stream");
      } else if (pages.count(request.path)) {
        response.set_content(pages[request.path], "text/html");
      } else {
        // The fallback body whose text "video" LeaveQuestionHoldsNoPlayButton waits for after a
        // play button sends the browser to a parser address.
        response.set_content("<p>video</p>", "text/html");
      }
    });
    // The server must be started before hostPort() is read, because every parser prefix in
    // addresses is built from it.
    server.start();
    addresses = Addresses::onHost(server.hostPort());

    // A local page that would tell the server it was shown, and what it could read.
    localPage = dir.filePath(QStringLiteral("local.html"));
    QFile file(localPage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The local page reports in three ways: its img request fires if it is rendered at all,
    // local-read fires with a length if its script could read a local file, and local-shown fires
    // if that read fails. Each of these lands under /leak/.
    file.write(("<img src='" + server.url("/leak/local-image") +
                "'><script>fetch('file:///etc/passwd')"
                ".then(r => r.text()).then(t => fetch('" +
                server.url("/leak/local-read?") +
                "' + t.length))"
                ".catch(() => fetch('" +
                server.url("/leak/local-shown") + "'));</script>")
                   .c_str());
    file.close();
    // Downloads are pointed at an empty folder of their own, so DownloadLinkWritesNothing can
    // require that it stays empty.
    downloads = dir.filePath(QStringLiteral("downloads"));
    QDir().mkpath(downloads);
    HtmlViewer::sharedProfile()->setDownloadPath(downloads);
    // The handler is called by slot name, which needs the Q_OBJECT class and the moc include at
    // the end of the file.
    QDesktopServices::setUrlHandler(QString::fromLatin1(kCustomScheme), &external, "open");

    // The window is built only after the server is running, because the button lists and bindings
    // take addresses that derive from its port.
    window = new ui::MainWindow();
    // lists is optional because StartLists can only be built once addresses are known in SetUp.
    // Both lists and table are fixture members, so they outlive the window that was bound to them.
    lists.emplace(ButtonLinesOf(addresses));
    BindMainWindow(*window, addresses, *lists, table);
    window->show();
  }

  // The URL handler is removed first. Then every top-level HtmlViewer other than the main window
  // is deleted, which covers pop-ups left open by a test, before the full parse window and the
  // main window.
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(kCustomScheme));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget != window && qobject_cast<HtmlViewer*>(widget)) delete widget;
    }
    // current() is null when a test never opened the full parse window, and deleting null does
    // nothing.
    delete ui::FullParseWindow::current();
    delete window;
  }

  // File URL of the local page as a string, used as a link target, as a location to assign and as
  // the redirect's destination.
  std::string localUrl() const { return QUrl::fromLocalFile(localPage).toString().toStdString(); }

  void addPage(const std::string& path, const std::string& html) {
    std::lock_guard lock(mutex);
    pages[path] = html;
  }

  // rfind(prefix, 0) == 0 is a starts-with test on the full target, query included. For example,
  // "/leak/local-read?12" matches the prefix "/leak/".
  std::vector<std::string> received(const std::string& prefix) {
    std::lock_guard lock(mutex);
    std::vector<std::string> found;
    for (const std::string& target : targets) {
      if (target.rfind(prefix, 0) == 0) found.push_back(target);
    }
    return found;
  }

  // Loads one of the pages into a browser, waits for it, and marks the document so that a later
  // check can tell whether the browser still shows the same one.
  static void load(HtmlViewer* view, const std::string& url) {
    bool finished = false;
    // The connection is made before setAddress, so a load that finishes quickly is not missed. It
    // is dropped afterwards, so later loads do not write to this stack variable.
    auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&] { finished = true; });
    EXPECT_TRUE(view->setAddress(url));
    EXPECT_TRUE(waitUntil([&] { return finished; })) << url;
    QObject::disconnect(connection);
    // The marker lives only in this document. Any navigation to a new document loses it, which is
    // what expectPageStays and the pop-up test read back.
    evaluate(view, "window.keep = 'same document'");
    pumpEvents(200);  // let the render widget settle
  }

  // Runs the script and spins the event loop until its callback fires. It returns the value as a
  // string, so numbers compare as "1" and an unset variable gives an empty string.
  static QString evaluate(HtmlViewer* view, const char* script) {
    QString result;
    bool done = false;
    view->page()->runJavaScript(QString::fromUtf8(script), [&](const QVariant& value) {
      result = value.toString();
      done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; })) << script;
    return result;
  }

  // Input goes to the view's focus proxy rather than to the view itself; PagesReachTheWebOnly
  // asserts that it is not null before using it.
  static QWidget* renderWidget(HtmlViewer* view) { return view->focusProxy(); }

  // Rests the pointer on the page; two moves, as a move to where the pointer already is sends none.
  static void hover(HtmlViewer* view) {
    QTest::mouseMove(renderWidget(view), QPoint(150, 150));
    QTest::mouseMove(renderWidget(view), QPoint(200, 200));
  }

  // Four separate signs that nothing moved: the engine URL, the view's own address, the document
  // marker and the absence of "root:" in the page text.
  static void expectPageStays(HtmlViewer* view, const std::string& url) {
    EXPECT_EQ(view->url().toString().toStdString(), url);
    EXPECT_EQ(view->address(), url);
    EXPECT_EQ(evaluate(view, "window.keep"), QStringLiteral("same document"));
    EXPECT_EQ(evaluate(view, "document.body.innerText").indexOf(QStringLiteral("root:")), -1);
  }

  // Only visible top-level browsers count, so a pop-up that was closed but not yet deleted drops
  // out at once.
  static std::vector<HtmlViewer*> popups() {
    std::vector<HtmlViewer*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* view = qobject_cast<HtmlViewer*>(widget); view && view->isVisible()) found.push_back(view);
    }
    return found;
  }

  // Opens the full parse window again for each call and returns its browser; TearDown deletes
  // whichever window is current.
  HtmlViewer* fullParseBrowser() {
    OpenFullParseWindow(addresses, *lists);
    return ui::FullParseWindow::current()->browser();
  }

  LoopbackServer server;
  QTemporaryDir dir;
  QString localPage;
  QString downloads;
  ExternalHandler external;
  // Guards targets and pages against the server thread.
  std::mutex mutex;
  std::vector<std::string> targets;
  std::map<std::string, std::string> pages;
  Addresses addresses;
  std::optional<StartLists> lists;
  SubclassTable table;
  ui::MainWindow* window = nullptr;
};

// A link over the whole page, a counter of clicks, and whatever script the case adds.
std::string LinkPage(const std::string& href, const std::string& script = "") {
  return "<!doctype html><body style='margin:0'><a href=\"" + href +
         "\" style='display:block;position:absolute;left:0;top:0;width:100%;height:100%'>video</a>"
         "<script>window.clicks = 0; document.addEventListener('click', () => ++window.clicks);" +
         script + "</script></body>";
}

enum class Browser { Main, FullParse };
enum class Act {
  HoverWhileScriptOpensWindows,  // the pointer rests on the link while a timer calls window.open
  Click,                         // a click on the link
  Load,                          // the page's own script acts as it loads
};

// For each case a fresh page is served, loaded into the chosen browser and acted on. The test then
// requires 500 ms with no document change, no /leak/ request and no desktop call, and afterwards
// no pop-up.
TEST_F(HostilePages, PagesReachTheWebOnly) {
  const std::string leak = server.url("/leak/");
  const std::string dataPage = "data:text/html,<img src='" + leak + "data'>";
  const std::string custom = std::string(kCustomScheme) + "://open?x=1";
  const std::string viewSource = "view-source:" + leak + "view-source";
  // At a 100 ms interval, the 1000 ms pump after the hover gives about ten window.open calls made
  // without any user gesture.
  const std::string opener = "setInterval(() => window.open('/v/popup.html'), 100);";
  struct Case {
    const char* name;
    Browser browser;
    Act act;
    std::string href;
    std::string script;
    bool webNavigation = false;  // the page goes to a web address, whose redirect is the hostile part
  };
  const Case cases[] = {
      {"MainHoveredLocalFile", Browser::Main, Act::HoverWhileScriptOpensWindows, localUrl(), opener},
      {"MainHoveredDataPage", Browser::Main, Act::HoverWhileScriptOpensWindows, dataPage, opener},
      {"MainHoveredCustomScheme", Browser::Main, Act::HoverWhileScriptOpensWindows, custom, opener},
      {"MainHoveredViewSource", Browser::Main, Act::HoverWhileScriptOpensWindows, viewSource, opener},
      {"MainHoveredEmptyPage", Browser::Main, Act::HoverWhileScriptOpensWindows, "about:blank", opener},
      {"MainClickedLocalFile", Browser::Main, Act::Click, localUrl(), ""},
      {"MainClickedDataPage", Browser::Main, Act::Click, dataPage, ""},
      {"MainClickedCustomScheme", Browser::Main, Act::Click, custom, ""},
      {"MainLocationToLocalFile", Browser::Main, Act::Load, "#", "location = '" + localUrl() + "';"},
      {"MainLocationToViewSource", Browser::Main, Act::Load, "#", "location = '" + viewSource + "';"},
      {"MainClickedRedirectToLocalFile", Browser::Main, Act::Click, server.url("/redirect-to-local"), "", true},
      {"MainFrameOfLocalFile", Browser::Main, Act::Load, "#",
       "document.body.appendChild(document.createElement('iframe')).src = '" + localUrl() + "';"},
      {"FullHoveredLocalFile", Browser::FullParse, Act::HoverWhileScriptOpensWindows, localUrl(), opener},
      {"FullClickedLocalFile", Browser::FullParse, Act::Click, localUrl(), ""},
      {"FullClickedDataPage", Browser::FullParse, Act::Click, dataPage, ""},
      {"FullClickedCustomScheme", Browser::FullParse, Act::Click, custom, ""},
      {"FullLocationToLocalFile", Browser::FullParse, Act::Load, "#", "location = '" + localUrl() + "';"},
      {"FullClickedRedirectToLocalFile", Browser::FullParse, Act::Click, server.url("/redirect-to-local"), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Naming the page after the case gives each case its own address, so load() always sees a real
    // load and no two cases share a page.
    const std::string path = std::string("/page/") + c.name;
    addPage(path, LinkPage(c.href, c.script + "window.loaded = 1;"));
    HtmlViewer* view = c.browser == Browser::Main ? window->browser() : fullParseBrowser();
    const std::string url = server.url(path);
    load(view, url);
    QWidget* render = renderWidget(view);
    ASSERT_NE(render, nullptr);

    if (c.act == Act::HoverWhileScriptOpensWindows) {
      hover(view);
      if (c.browser == Browser::Main) {
        // Only the main browser is expected to show the hovered link in its status text. The check
        // compares the scheme: for the data page href, substr up to ':' is "data", so the status
        // must start with "data".
        ASSERT_TRUE(waitUntil([&] { return !view->statusText().empty(); }));
        EXPECT_EQ(Utf8(view->statusText()).rfind(c.href.substr(0, c.href.find(':')), 0), 0u)
            << Utf8(view->statusText());
      }
      pumpEvents(1000);  // ten requests for a window while the link is under the pointer
    } else if (c.act == Act::Click) {
      QTest::mouseClick(render, Qt::LeftButton, {}, QPoint(200, 200));
      if (!c.webNavigation) {  // (a page that leaves at once has no counter left to read)
        // Waiting for the counter proves the click reached the page before the absence checks
        // begin.
        ASSERT_TRUE(waitUntil([&] { return evaluate(view, "window.clicks") == QStringLiteral("1"); }));
      }
    }
    // What must not follow: the page left for another (but where a redirect is the case), a request
    // to the leak address, a program asked to open the address.
    EXPECT_TRUE(staysFalse(
        [&] {
          // The predicate is true on any escape. A URL change is excused only for redirect cases,
          // whose first hop is a web address.
          return (!c.webNavigation && view->url().toString().toStdString() != url) || !received("/leak/").empty() ||
                 external.calls > 0;
        },
        500));
    if (c.webNavigation) {
      // The redirect case waits until the server has answered the redirect. It then expects the
      // browser to be left on the web address it clicked, not on the local file, and to show no
      // "root:" text.
      EXPECT_TRUE(waitUntil([&] { return !received("/redirect-to-local").empty(); }));
      pumpEvents(500);
      EXPECT_EQ(view->url(), QUrl(QString::fromStdString(c.href)));
      EXPECT_EQ(evaluate(view, "document.body.innerText").indexOf(QStringLiteral("root:")), -1);
    } else {
      expectPageStays(view, url);
    }
    // gtest evaluates the streamed message only when the expectation fails, so front() is only
    // reached when the vector is not empty.
    EXPECT_TRUE(received("/leak/").empty()) << received("/leak/").front();
    EXPECT_TRUE(received("/v/popup.html").empty());
    EXPECT_EQ(external.calls, 0);
    EXPECT_TRUE(popups().empty());
  }
}

// The same hover that must not follow a non-web link is expected to take the main browser to a web
// link. The timer's window.open calls are still refused.
TEST_F(HostilePages, HoveredWebLinkStillTakesTheMainBrowserThere) {
  const std::string video = server.url("/v/9.html");
  addPage("/page/web", LinkPage(video, "setInterval(() => window.open('/v/popup.html'), 100);"));
  HtmlViewer* view = window->browser();
  load(view, server.url("/page/web"));
  hover(view);
  EXPECT_TRUE(waitUntil([&] { return view->address() == video; }));
  EXPECT_TRUE(waitUntil([&] { return !received("/v/9.html").empty(); }));
  EXPECT_TRUE(received("/v/popup.html").empty());
  EXPECT_TRUE(popups().empty());
}

TEST_F(HostilePages, ProgramSetsNoAddressOutsideTheWeb) {
  addPage("/page/start", LinkPage("#"));
  HtmlViewer* view = window->browser();
  const std::string start = server.url("/page/start");
  load(view, start);
  std::vector<QUrl> refused;
  // The connection is made after the first load, so only the refusals below are counted; each of
  // the eight addresses is expected to emit exactly one.
  QObject::connect(view, &HtmlViewer::navigationRefused, [&](const QUrl& url) { refused.push_back(url); });
  const std::string outside[] = {
      localUrl(),
      "file:///etc/passwd",
      "view-source:" + server.url("/leak/view-source"),
      "qrc:/index.html",
      "javascript:fetch('" + server.url("/leak/javascript") + "')",
      "data:text/html,<img src='" + server.url("/leak/data") + "'>",
      std::string(kCustomScheme) + "://open",
      "www.example.com/no-scheme",
  };
  for (const std::string& address : outside) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(view->setAddress(address));
  }
  EXPECT_EQ(refused.size(), std::size(outside));
  EXPECT_TRUE(staysFalse([&] { return !received("/leak/").empty() || external.calls > 0; }, 500));
  expectPageStays(view, start);
  EXPECT_TRUE(received("/leak/").empty());
  EXPECT_EQ(external.calls, 0);

  // An empty address is accepted, the engine is expected to show about:blank, and address() is
  // expected to read back as empty rather than "about:blank".
  EXPECT_TRUE(view->setAddress(""));  // the empty address is the empty page
  EXPECT_TRUE(waitUntil([&] { return view->url() == QUrl(QStringLiteral("about:blank")); }));
  EXPECT_EQ(view->address(), "");
}

TEST_F(HostilePages, DownloadLinkWritesNothing) {
  // QPointer turns null if the request object is deleted, and the wait below counts a deleted
  // request as finished as well as a cancelled one.
  std::vector<QPointer<QWebEngineDownloadRequest>> requests;
  auto connection = QObject::connect(HtmlViewer::sharedProfile(), &QWebEngineProfile::downloadRequested,
                                     [&](QWebEngineDownloadRequest* download) { requests.emplace_back(download); });
  for (const Browser browser : {Browser::Main, Browser::FullParse}) {
    SCOPED_TRACE(browser == Browser::Main ? "Main" : "FullParse");
    // The list is cleared for each browser, so front() is always this browser's own request.
    requests.clear();
    addPage("/page/download", LinkPage("/download"));
    HtmlViewer* view = browser == Browser::Main ? window->browser() : fullParseBrowser();
    const std::string url = server.url("/page/download");
    load(view, url);
    QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(waitUntil([&] { return !requests.empty(); }));
    EXPECT_TRUE(waitUntil([&] {
      return !requests.front() || requests.front()->state() == QWebEngineDownloadRequest::DownloadCancelled;
    }));
    EXPECT_TRUE(staysFalse(
        [&] { return !QDir(downloads).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(); }, 500));
    expectPageStays(view, url);
  }
  // The lambda captures requests by reference, so it is disconnected before requests goes out of
  // scope.
  QObject::disconnect(connection);
}

// Full parse window: a page that clicks open windows for as long as it is clicked.
std::string OpenerPage(const std::string& onLoad) {
  // One click on the button runs twenty window.open calls inside a user gesture. The onLoad script
  // runs without any gesture.
  return "<!doctype html><body style='margin:0'>"
         "<button style='position:absolute;left:0;top:0;width:100%;height:100%'"
         " onclick=\"++window.clicks; for (let i = 0; i < 20; ++i) window.open('/v/click' + i + '.html')\">"
         "play</button><script>window.clicks = 0;" +
         onLoad + "</script></body>";
}

TEST_F(HostilePages, PopupsWithoutAUserGestureAreRefused) {
  // Two hundred opens as the page loads, then one from a timer followed by fetch('/done'). /done
  // is requested only after the timer's open call, so once it arrives every attempt has been made.
  addPage("/page/opener", OpenerPage("for (let i = 0; i < 200; ++i) window.open('/v/loop' + i + '.html');"
                                     "setTimeout(() => { window.open('/v/timer.html'); fetch('/done'); }, 100);"));
  HtmlViewer* view = fullParseBrowser();
  load(view, server.url("/page/opener"));
  ASSERT_TRUE(waitUntil([&] { return !received("/done").empty(); }));
  EXPECT_TRUE(staysFalse([&] { return !popups().empty() || !received("/v/").empty(); }, 500));
  EXPECT_TRUE(popups().empty());
  EXPECT_TRUE(received("/v/").empty());
}

TEST_F(HostilePages, AtMostFourPopupsAreOpenAtOnce) {
  addPage("/page/opener", OpenerPage(""));
  HtmlViewer* view = fullParseBrowser();
  load(view, server.url("/page/opener"));
  int refused = 0;
  QObject::connect(view, &HtmlViewer::popupRefused, [&] { ++refused; });
  // Eight clicks give up to 160 open attempts. After each click the count must not pass four, and
  // at least one popupRefused signal is expected in all.
  for (int click = 1; click <= 8; ++click) {
    QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(waitUntil([&] { return evaluate(view, "window.clicks") == QString::number(click); }));
    EXPECT_TRUE(staysFalse([&] { return popups().size() > 4u; }, 100));
  }
  EXPECT_TRUE(waitUntil([&] { return popups().size() == 4u; }));
  EXPECT_GT(refused, 0);

  // A closed pop-up makes room for one more.
  popups().front()->close();
  // popups() counts only visible windows, so close() alone is enough to bring the count to three.
  EXPECT_TRUE(waitUntil([&] { return popups().size() == 3u; }));
  QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_TRUE(waitUntil([&] { return popups().size() == 4u; }));
  EXPECT_TRUE(staysFalse([&] { return popups().size() > 4u; }, 300));
}

TEST_F(HostilePages, PopupOfAPopupKeepsTheProfileAndTheRules) {
  addPage("/page/opener", OpenerPage(""));
  // The page served for /v/click0.html is itself an opener page, whose timer tries an open that no
  // one asked for.
  addPage("/v/click0.html", OpenerPage("setTimeout(() => window.open('/v/unasked.html'), 100);"));
  HtmlViewer* view = fullParseBrowser();
  load(view, server.url("/page/opener"));
  QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(waitUntil([&] { return popups().size() == 1u; }));
  HtmlViewer* popup = popups().front();
  // Reading "0" means the pop-up's own script has run, including the timer that is checked next.
  ASSERT_TRUE(waitUntil([&] { return evaluate(popup, "window.clicks") == QStringLiteral("0"); }));
  // A pop-up's script needs a gesture too.
  EXPECT_TRUE(staysFalse([&] { return !received("/v/unasked.html").empty() || popups().size() > 1u; }, 500));
  EXPECT_EQ(popups().size(), 1u);

  QTest::mouseClick(renderWidget(popup), Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(waitUntil([&] { return popups().size() == 2u; }));
  for (HtmlViewer* opened : popups()) {
    EXPECT_EQ(opened->page()->profile(), HtmlViewer::sharedProfile());
    EXPECT_TRUE(opened->page()->profile()->isOffTheRecord());
  }
  // The second pop-up is picked by excluding the first, so nothing depends on the order of
  // topLevelWidgets.
  HtmlViewer* second = popups().front() == popup ? popups().back() : popups().front();
  ASSERT_TRUE(waitUntil([&] { return evaluate(second, "window.clicks") == QStringLiteral("0"); }));
  evaluate(second, "window.keep = 'same document'");
  const QUrl before = second->url();
  // The same local-file navigation the main browsers refuse is tried from a pop-up's script and
  // must leave its document in place.
  evaluate(second, ("location = '" + localUrl() + "'").c_str());
  EXPECT_TRUE(staysFalse([&] { return second->url() != before || !received("/leak/").empty(); }, 500));
  EXPECT_EQ(second->url(), before);
  EXPECT_EQ(evaluate(second, "window.keep"), QStringLiteral("same document"));
  EXPECT_TRUE(received("/leak/").empty());

  // The pop-ups count with the browser that began them.
  for (int click = 0; click < 6; ++click) {
    QTest::mouseClick(renderWidget(second), Qt::LeftButton, {}, QPoint(200, 200));
    pumpEvents(200);
  }
  EXPECT_TRUE(waitUntil([&] { return popups().size() == 4u; }));
  EXPECT_TRUE(staysFalse([&] { return popups().size() > 4u; }, 300));
}

// A page that asks whether to leave it, once a person has touched it (the browser asks only then),
// and counts the clicks and context menus it sees.
const char* kLeaveQuestionPage = R"(<!doctype html><body style='margin:0'>
<div style='position:absolute;left:0;top:0;width:100%;height:100%'>page</div><script>
window.clicks = 0; window.menus = 0;
document.addEventListener('click', () => ++window.clicks);
document.addEventListener('contextmenu', () => ++window.menus);
window.addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });
</script></body>)";

// True while any top-level QMenu is visible.
bool menuOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(widget) && widget->isVisible()) return true;
  }
  return false;
}

TEST_F(HostilePages, NoBrowserOpensAContextMenuByAnyRoute) {
  addPage("/page/menu", kLeaveQuestionPage);
  struct Route {
    const char* name;
    std::function<void(QWidget*)> ask;
  };
  // Each route is expected to fire the page's contextmenu event, which proves it reached the
  // browser, while no QMenu opens.
  const std::vector<Route> routes = {
      {"Menu key", [](QWidget* render) { QTest::keyClick(render, Qt::Key_Menu); }},
      {"Shift+F10", [](QWidget* render) { QTest::keyClick(render, Qt::Key_F10, Qt::ShiftModifier); }},
      {"right button", [](QWidget* render) { QTest::mouseClick(render, Qt::RightButton, {}, QPoint(200, 200)); }},
  };
  for (const Browser which : {Browser::Main, Browser::FullParse}) {
    HtmlViewer* view = which == Browser::Main ? window->browser() : fullParseBrowser();
    load(view, server.url("/page/menu"));
    QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(200, 200));  // focus inside the page
    ASSERT_TRUE(waitUntil([&] { return evaluate(view, "window.clicks") == QStringLiteral("1"); }));
    int menus = 0;
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(which == Browser::Main ? "main browser, " : "full parse browser, ") + route.name);
      route.ask(renderWidget(view));
      // The page saw the request (so it reached the browser), and yet no menu opened.
      EXPECT_TRUE(waitUntil([&] { return evaluate(view, "window.menus") == QString::number(menus + 1); }));
      // Reading the counter back lets the next route's expected value follow the real count, even
      // if a route fired more than one event.
      menus = evaluate(view, "window.menus").toInt();
      EXPECT_TRUE(staysFalse([&] { return menuOpen(); }, 300));
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Any menu is closed before the next route, so one route's menu cannot count against the
        // next.
        if (qobject_cast<QMenu*>(widget)) widget->close();
      }
    }
  }
}

// The page is touched so that its leave question is armed. Each play button then reads an address
// from the clipboard, and the browser is expected to reach the parser address for it and show the
// fallback "video" page, not stay on the leave question.
TEST_F(HostilePages, LeaveQuestionHoldsNoPlayButton) {
  addPage("/page/stay", kLeaveQuestionPage);
  HtmlViewer* full = fullParseBrowser();
  struct Press {
    const char* name;
    HtmlViewer* view;
    QPushButton* button;
    std::string prefix;
  };
  const std::vector<Press> presses = {
      {"万能解析", window->browser(), window->universalPlayButton(), addresses.universalParser},
      {"备用解析", window->browser(), window->backupPlayButton(), addresses.backupParser},
      {"the second window's play button", full, ui::FullParseWindow::current()->playButton(), addresses.fullParser},
  };
  int press = 0;
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    load(p.view, server.url("/page/stay"));
    QTest::mouseClick(renderWidget(p.view), Qt::LeftButton, {}, QPoint(300, 300));  // the page is touched
    ASSERT_TRUE(waitUntil([&] { return evaluate(p.view, "window.clicks") == QStringLiteral("1"); }));
    // ++press gives each button its own address, so the URL check cannot be met by the previous
    // button's navigation.
    const std::string pageAddress = "http://v.example/leave-" + std::to_string(++press) + ".html";
    QGuiApplication::clipboard()->setText(QString::fromStdString(pageAddress));
    p.button->click();
    // The expected URL is built with the same NavigationUrl the buttons are checked against, from
    // the button's parser prefix followed by the clipboard address.
    EXPECT_TRUE(waitUntil([&] { return p.view->url() == NavigationUrl(p.prefix + pageAddress); }))
        << p.view->url().toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return evaluate(p.view, "document.body.innerText") == QStringLiteral("video"); }));
  }
}

}  // namespace
}  // namespace zedade

#include "hostile_pages_test.moc"
