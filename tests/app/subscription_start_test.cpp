// The subscribed lists in the whole program, each run in a child process against the stand-in site:
// fetched only once the announcement check is over and the main window shows, their lines then in
// the line window and in the play buttons' line menu, where choosing one plays through it; a server
// that is down at start leaves the kept copy in use and is said in the line window, never in a box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <string>

#include "app/program.h"
#include "config_test_support.h"
#include "mini_http_server.h"
#include "platform/shown_name.h"
#include "playback/line_menu.h"
#include "playback/line_window.h"
#include "playback/subscription_panel.h"
#include "program_harness.h"
#include "qt_wait.h"
#include "standin_pages.h"
#include "subscription/subscription_refresh.h"
#include "test_update_key.h"

namespace zedade {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProgramRun;
using testing::RecordingSite;
using testing::runProgramAndExit;
using testing::ShutdownRanOnceOnUiThread;

Subscription PublicLines(const std::string& hostPort) {
  return {"公共线路", "http://" + hostPort + standin::kStandinLinesPath, standin::kTestLinesPublicKey};
}

// The subscription of the stand-in site (or of `downHostPort` when given), kept in `copies`; says on
// stderr whether the main window showed when its first round began.
ProgramRun Subscribed(const std::string& copies, const std::string& downHostPort = "") {
  ProgramRun run;
  run.adjustLists = [copies, downHostPort](StartLists& lists, const std::string& hostPort) {
    lists.subscriptions = std::make_unique<subscription::SubscriptionUpdater>(
        std::vector<Subscription>{PublicLines(downHostPort.empty() ? hostPort : downHostPort)}, copies);
    const subscription::SubscriptionState& atStart = lists.subscriptions->states()[0];
    std::fprintf(stderr, "at start: %zu lines\n", atStart.list ? atStart.list->lines.size() : 0);
    QObject::connect(lists.subscriptions.get(), &subscription::SubscriptionUpdater::roundStarted, [] {
      const ui::MainWindow* window = Program::current()->mainWindow();
      std::fprintf(stderr, "subscriptions fetched; the main window %s\n",
                   window && window->isVisible() ? "showed" : "did not show");
    });
  };
  return run;
}

// Waits for the first round, then tells what the line window shows of the subscription, and closes.
void TellTheLineWindow(Program& program) {
  StartLists& lists = program.lists();
  testing::waitUntil([&] { return lists.subscriptions->states()[0].lastTry != 0; });
  LineWindow* window = LineWindow::Open({lists, program.addresses().startVideoPage});
  const SubscriptionPanel& panel = *window->subscriptionPanel();
  for (int r = 0; r < panel.table(0)->rowCount(); ++r) {
    std::fprintf(stderr, "line window: %s\n", panel.table(0)->item(r, 1)->text().toStdString().c_str());
  }
  std::fprintf(stderr, "list: %s\nstatus: %s\n", panel.listLabel(0)->text().toStdString().c_str(),
               panel.statusLabel(0)->text().toStdString().c_str());
  window->close();
  program.mainWindow()->close();
}

TEST(SubscriptionStartDeathTest, AGoodListIsFetchedOnceTheWindowShowsAndItsLinesAreInTheLineWindow) {
  testing::TempFolder copies;
  EXPECT_EXIT(runProgramAndExit(TellTheLineWindow, Subscribed(copies.path())), ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("at start: 0 lines"), HasSubstr("subscriptions fetched; the main window showed"),
                    Not(HasSubstr("the main window did not show")),
                    HasSubstr("/?url=\nline window: http://127.0.0.1:"), HasSubstr("/qqvip.php/?url=\n"),
                    HasSubstr("list: 序号 43，有效期至 2099-12-31"), HasSubstr("，成功\n"), ShutdownRanOnceOnUiThread()));
}

// Waits for the list, opens the real line menu of the universal play button with a page copied,
// chooses the subscribed line there and tells what the site was asked for; closes.
void PlayASubscribedLineFromTheMenu(Program& program, const RecordingSite& site) {
  ui::MainWindow& window = *program.mainWindow();
  const auto state = [&program] { return program.lists().subscriptions->states()[0]; };
  if (!testing::waitUntil([&] { return state().list.has_value(); }, 20000)) {
    std::fprintf(stderr, "no list was taken: %s\n", state().lastProblem.c_str());
    window.close();
    return;
  }
  QGuiApplication::clipboard()->setText(QStringLiteral("http://video.example/v/33.html"));
  QPushButton& button = *window.universalPlayButton();
  // A right press as the window system delivers it.
  const QPoint at = button.mapTo(&window, button.rect().center());
  QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  testing::waitUntil([&] { return OpenLineMenu(button) != nullptr; });
  QMenu* menu = OpenLineMenu(button);
  const QString row = QString::fromStdString(ShownName("公共线路") + "：" + ShownName("替身备用") + "  (" + site.hostPort() + ")");
  QAction* chosen = nullptr;
  for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
    if (action->text() == row) chosen = action;
  }
  std::fprintf(stderr, "line menu %s the row of the subscribed line\n", chosen ? "has" : "lacks");
  std::fprintf(stderr, "asked before the choice: %zu\n", site.targetsStartingWith("/qqvip.php/").size());
  if (chosen) {
    chosen->trigger();
    testing::waitUntil([&] { return !site.targetsStartingWith("/qqvip.php/").empty(); }, 20000);
    for (const std::string& target : site.targetsStartingWith("/qqvip.php/")) {
      std::fprintf(stderr, "the site was asked for %s\n", target.c_str());
    }
  }
  window.close();
}

TEST(SubscriptionStartDeathTest, AChoiceOfASubscribedLineInTheLineMenuPlaysThroughIt) {
  testing::TempFolder copies;
  EXPECT_EXIT(runProgramAndExit(PlayASubscribedLineFromTheMenu, Subscribed(copies.path())),
              ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("line menu has the row of the subscribed line"), HasSubstr("asked before the choice: 0\n"),
                    HasSubstr("the site was asked for /qqvip.php/?url=http://video.example/v/33.html\n"),
                    ShutdownRanOnceOnUiThread()));
}

TEST(SubscriptionStartDeathTest, AServerDownAtStartLeavesTheKeptCopyInUseAndIsSaidInTheLineWindow) {
  testing::TempFolder copies;
  {
    standin::MiniHttpServer site;
    standin::RegisterRoutes(site, {});
    ASSERT_GT(site.listen(0), 0);
    site.start();
    const auto taken = subscription::RefreshSubscription(PublicLines("127.0.0.1:" + std::to_string(site.port())),
                                                         copies.path(), {2026, 12, 13}, 1765600000,
                                                         subscription::SubscriptionFetchOptions());
    ASSERT_TRUE(taken.list) << taken.lastProblem;
  }
  EXPECT_EXIT(runProgramAndExit(TellTheLineWindow, Subscribed(copies.path(), "127.0.0.1:1")),
              ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("at start: 2 lines"), HasSubstr("subscriptions fetched; the main window showed"),
                    Not(HasSubstr("the main window did not show")),
                    HasSubstr("list: 序号 43"), HasSubstr("，失败：线路订阅「公共线路」的列表取不到（连不上或超时）"),
                    Not(HasSubstr("message box: 线路订阅")), ShutdownRanOnceOnUiThread()));
}

TEST(SubscriptionStartDeathTest, AWindowTheAnnouncementClosesFetchesNothing) {
  testing::TempFolder copies;
  ProgramRun run = Subscribed(copies.path());
  run.adjustAddresses = [](Addresses& addresses) { addresses.announcementUrl = "http://127.0.0.1:1/gone.html"; };
  EXPECT_EXIT(runProgramAndExit(nullptr, run), ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("the main window was never shown"), Not(HasSubstr("subscriptions fetched"))));
}

}  // namespace
}  // namespace zedade
