// The main browser's guard in a real Qt WebEngine view: right-button presses never reach the page,
// new windows open in place, and FullParseWindow's browser keeps both.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include <mutex>

#include "app/bindings.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "qt_wait.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::LoopbackServer;
using testing::pumpEvents;
using testing::staysFalse;
using testing::waitUntil;

// Every page the parsing service gives records the mouse and menu events it sees.
const char* kEventsPage = R"(<!doctype html><html><body style="margin:0;height:2000px">
<a id=blank target=_blank href="/v/9.html"
   style="display:block;position:absolute;left:0;top:0;width:300px;height:60px">open in a new window</a>
<script>
window.log = [];
for (const type of ['mousedown', 'mouseup', 'contextmenu', 'dblclick'])
  document.addEventListener(type, e => { log.push(type + ':' + e.button); if (type == 'contextmenu') e.preventDefault(); });
</script></body></html>)";

// A loopback server that serves an event-logging page, and a main window bound as at start-up,
// whose browser the tests drive.
class BrowserGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler runs on the server's thread, so targets is written under the same mutex that
    // received() reads it under.
    server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        targets.push_back(request.target);
      }
      // rfind(prefix, 0) == 0 looks only at position 0, so it tests for the prefix. Paths under
      // /v/ get a plain page, and every other path gets the logging page.
      response.set_content(request.path.rfind("/v/", 0) == 0 ? "<p>video</p>" : kEventsPage, "text/html");
    });
    server.start();
    addresses = Addresses::onHost(server.hostPort());
    window = new ui::MainWindow();
    // The lists need the addresses, which are known only here, hence the optional.
    lists.emplace(ButtonLinesOf(addresses));
    // The window is bound to the fixture's own table. Tests that check guarding also make that
    // table the active one.
    BindMainWindow(*window, addresses, *lists, table);
    window->show();
    browser = window->browser();
  }
  void TearDown() override {
    // Popups opened during a test are top-level HtmlViewer windows, so they are deleted here
    // before the main window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget != window && qobject_cast<HtmlViewer*>(widget)) delete widget;
    }
    delete window;
  }

  bool received(const std::string& target) {
    std::lock_guard lock(mutex);
    // Taken under the lock because the server thread may still be appending.
    return std::find(targets.begin(), targets.end(), target) != targets.end();
  }

  // Loads a page and waits until it has finished loading.
  static void loadAndWait(HtmlViewer* view, const std::function<void()>& start) {
    bool finished = false;
    // Connected before start() so a load that finishes at once is still seen. It is disconnected
    // afterwards because the lambda refers to the local finished, which is gone by the next load.
    auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&] { finished = true; });
    start();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    QObject::disconnect(connection);
    pumpEvents(200);  // let the render widget settle
  }

  // The view's focus proxy is the widget that receives its mouse and key events, so tests send
  // their input there.
  static QWidget* renderWidget(HtmlViewer* view) { return view->focusProxy(); }

  // The page's event log, read once pending input has been handled.
  static std::string pageLog(HtmlViewer* view) {
    std::string log;
    bool done = false;
    // runJavaScript answers asynchronously; waiting for done keeps log and done alive until the
    // callback has run.
    view->page()->runJavaScript(QStringLiteral("window.log.join(',')"), [&](const QVariant& value) {
      log = value.toString().toStdString();
      done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return log;
  }

  // Clicks the left button as a marker and waits until the page has seen it, so that everything
  // sent before it has been handled too.
  static std::string logAfterMarker(HtmlViewer* view) {
    // (400, 300) lies outside the link, which covers x 0 to 300 and y 0 to 60, so the marker never
    // navigates. Events reach the page in order, so once its mouseup:0 is logged every earlier
    // event has been handled.
    QTest::mouseClick(renderWidget(view), Qt::LeftButton, {}, QPoint(400, 300));
    std::string log;
    EXPECT_TRUE(waitUntil([&] {
      log = pageLog(view);
      return log.find("mouseup:0") != std::string::npos;
    }));
    return log;
  }

  static bool menuOpen() {
    // A context menu opened by the right button would show as a visible top-level QMenu.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMenu*>(widget) && widget->isVisible()) return true;
    }
    return false;
  }

  // Counts visible top-level HtmlViewer windows; the main browser is not one, so any count above
  // zero means a popup opened.
  int popupCount() const {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<HtmlViewer*>(widget) && widget->isVisible()) ++count;
    }
    return count;
  }

  void playUniversal() {
    // The universal play button loads its address into the main browser.
    loadAndWait(browser, [this] { window->universalPlayButton()->click(); });
  }

  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> targets;
  Addresses addresses;
  std::optional<StartLists> lists;
  SubclassTable table;
  ui::MainWindow* window = nullptr;
  HtmlViewer* browser = nullptr;
};

// The walk done before the first load may miss a render widget made later. The test checks that
// the walk the play button does picks that widget up and holds back its right presses.
TEST_F(BrowserGuard, RenderWidgetAppearingLaterIsGuardedByTheNextPlayButton) {
  SetActiveSubclassTable(&table);
  GuardWindowTree(table, HandleOf(browser));  // as at start-up, before anything is loaded
  loadAndWait(browser, [this] { browser->setAddress(addresses.universalParser + "first"); });
  ASSERT_NE(renderWidget(browser), nullptr);
  // The unguarded check runs only when the first walk happened to miss the widget.
  if (FindSubclassRecord(table, HandleOf(renderWidget(browser))) == nullptr) {
    // Not guarded yet: the page sees the right button.
    QTest::mouseClick(renderWidget(browser), Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_NE(logAfterMarker(browser).find("mousedown:2"), std::string::npos);
  }

  playUniversal();                                      // sets the address and walks
  // A reload keeps the render widget but starts a fresh log, so presses logged before the walk
  // don't count.
  loadAndWait(browser, [this] { browser->reload(); });  // a fresh log on the same render widget
  ASSERT_NE(FindSubclassRecord(table, HandleOf(renderWidget(browser))), nullptr);
  QTest::mouseClick(renderWidget(browser), Qt::RightButton, {}, QPoint(300, 300));
  const std::string log = logAfterMarker(browser);
  // No event with button 2 may reach the page: not the press, the release or contextmenu.
  EXPECT_EQ(log.find(":2"), std::string::npos) << log;
  EXPECT_FALSE(menuOpen());
  // Cleared so the table does not stay active after the fixture is gone.
  SetActiveSubclassTable(nullptr);
}

// Only a single right press is held back: a double-click's press still reaches the page, and so
// does the keyboard menu key.
TEST_F(BrowserGuard, RightDoubleClickAndKeyboardMenuStillReachThePage) {
  SetActiveSubclassTable(&table);
  playUniversal();
  GuardWindowTree(table, HandleOf(browser));
  QTest::mouseDClick(renderWidget(browser), Qt::RightButton, {}, QPoint(300, 300));
  std::string log = logAfterMarker(browser);
  EXPECT_NE(log.find("mousedown:2"), std::string::npos) << "the double-click's press reaches the page: " << log;

  QTest::keyClick(renderWidget(browser), Qt::Key_Menu);
  // The menu key gives the page a contextmenu event without any right press.
  EXPECT_TRUE(waitUntil([&] { return pageLog(browser).find("contextmenu:") != std::string::npos; }))
      << pageLog(browser);
  SetActiveSubclassTable(nullptr);
}

// Walking a guarded tree again must add no record and must not wrap a guarded window twice, which
// would make its previous procedure the guard itself.
TEST_F(BrowserGuard, SecondWalkAppendsAndReplacesNothing) {
  SetActiveSubclassTable(&table);
  playUniversal();
  GuardWindowTree(table, HandleOf(browser));
  const size_t records = table.size();
  ASSERT_GE(records, 2u);  // the browser and its render widget at least
  std::vector<WindowProcedure> procedures;
  // Each record's current procedure, to compare after the second walk.
  for (const auto& record : table) procedures.push_back(WindowProcedureOf(record->window));

  GuardWindowTree(table, HandleOf(browser));
  EXPECT_EQ(table.size(), records);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(WindowProcedureOf(table[i]->window), procedures[i]);
    EXPECT_EQ(procedures[i], &GuardWindowProc);
    EXPECT_NE(table[i]->previous, &GuardWindowProc);  // no window was guarded twice
  }
  // Parents come before their children.
  EXPECT_EQ(table.front()->window, HandleOf(browser));
  SetActiveSubclassTable(nullptr);
}

// Hovering at (50, 20), inside the target=_blank link, puts its address in the status text.
// Clicking it must then load that address in this browser and open no window.
TEST_F(BrowserGuard, HoveredBlankLinkOpensInTheSameBrowser) {
  playUniversal();
  QWidget* render = renderWidget(browser);
  QTest::mouseMove(render, QPoint(50, 20));
  ASSERT_TRUE(waitUntil([&] { return !browser->statusText().empty(); }));
  const std::string link = "http://" + server.hostPort() + "/v/9.html";
  EXPECT_EQ(browser->statusText(), link);
  QTest::mouseClick(render, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_TRUE(waitUntil([&] { return received("/v/9.html"); }));
  EXPECT_EQ(browser->address(), link);
  EXPECT_EQ(popupCount(), 0);
}

// With no hovered link the status text is empty, and a script's window.open is refused. Nothing is
// fetched from /v/8.html, no window opens and the address stays.
TEST_F(BrowserGuard, ScriptPopupWithoutStatusTextIsRefusedAndThePageStays) {
  playUniversal();
  const Text before = browser->address();
  ASSERT_TRUE(browser->statusText().empty());
  // fetch('/sync') runs after window.open in the same script, so once the server sees /sync the
  // open has been handled. staysFalse then watches another 500 ms for a late request or window.
  browser->page()->runJavaScript(QStringLiteral("window.open('/v/8.html'); fetch('/sync');"));
  ASSERT_TRUE(waitUntil([&] { return received("/sync"); }));
  EXPECT_TRUE(staysFalse([&] { return received("/v/8.html") || popupCount() > 0; }, 500));
  EXPECT_FALSE(received("/v/8.html"));
  EXPECT_EQ(browser->address(), before);
  EXPECT_EQ(popupCount(), 0);
}

// The second player window's browser keeps right presses and popups: its page sees button 2, and
// window.open opens a real visible window.
TEST_F(BrowserGuard, FullParseWindowKeepsRightClicksAndPopups) {
  OpenFullParseWindow(addresses, *lists);
  // QPointer becomes null if the window is deleted, so the later delete never acts on a dead
  // pointer.
  QPointer<ui::FullParseWindow> full = ui::FullParseWindow::current();
  HtmlViewer* view = full->browser();
  loadAndWait(view, [&] { full->playButton()->click(); });
  QTest::mouseClick(renderWidget(view), Qt::RightButton, {}, QPoint(300, 300));
  EXPECT_TRUE(waitUntil([&] { return pageLog(view).find("mousedown:2") != std::string::npos; }));

  QWidget* popup = nullptr;
  // Connected before the script runs so that popupOpened is not missed.
  QObject::connect(view, &HtmlViewer::popupOpened, [&](QWidget* opened) { popup = opened; });
  view->page()->runJavaScript(QStringLiteral("window.open('/v/8.html')"));
  EXPECT_TRUE(waitUntil([&] { return popup != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return received("/v/8.html"); }));
  EXPECT_TRUE(popup && popup->isWindow() && popup->isVisible());
  delete full;
}

}  // namespace
}  // namespace zedade
