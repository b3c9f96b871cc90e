// The line window's subscribed lists against the stand-in site on a loopback port: a good list
// shows its lines in the window, each refusal keeps the last good copy and says why in the window
// (never as a box), a server that is down leaves the copy in use, a copy edited on disk or expired
// is not used, a subscribed line is copied into the personal list, and the check covers the lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "config_test_support.h"
#include "mini_http_server.h"
#include "playback/line_window.h"
#include "playback/subscription_panel.h"
#include "qt_wait.h"
#include "standin_pages.h"
#include "subscription/subscription_copy.h"
#include "test_update_key.h"

namespace zedade {
namespace {

using subscription::SubscriptionUpdater;
using testing::TempFolder;
using testing::waitUntil;

constexpr char kName[] = "公共线路";

QStringList column(const QTableWidget& table, int c) {
  QStringList texts;
  for (int r = 0; r < table.rowCount(); ++r) texts << table.item(r, c)->text();
  return texts;
}

// The stand-in site serving its line list as `serving` asks.
struct Site {
  explicit Site(standin::LinesServing serving = standin::LinesServing::Normal) {
    standin::SiteOptions options;
    options.lines = serving;
    standin::RegisterRoutes(server, options);
    EXPECT_GT(server.listen(0), 0);
    server.start();
  }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(server.port()); }
  Subscription subscription() const {
    return {kName, "http://" + hostPort() + standin::kStandinLinesPath, standin::kTestLinesPublicKey};
  }
  QStringList addresses() const {
    return {QString::fromStdString("http://" + hostPort() + "/?url="),
            QString::fromStdString("http://" + hostPort() + "/qqvip.php/?url=")};
  }
  standin::MiniHttpServer server;
};

// A subscription whose server is down: nothing listens on port 1.
Subscription DownSubscription() {
  return {kName, std::string("http://127.0.0.1:1") + standin::kStandinLinesPath, standin::kTestLinesPublicKey};
}

class SubscriptionPanelTest : public ::testing::Test {
 protected:
  void TearDown() override { delete LineWindow::current(); }

  // The line window over a personal list and `subscription`, whose copies are kept in the folder.
  SubscriptionPanel* open(const Subscription& subscription, SubscriptionUpdater::Now now = {}) {
    const Line button{buttonName, "https://u.example.org/?url=", {}};
    lists.emplace(ButtonLines{button, button, button, button}, PersonalLines(ReadLinesFile(linesPath())),
                  std::make_shared<RequestFilter>());
    lists->subscriptions = std::make_unique<SubscriptionUpdater>(std::vector<Subscription>{subscription},
                                                                 copies.path(), std::move(now));
    LineWindow* window = LineWindow::Open({*lists, "http://v.example.com/start.html"});
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    SubscriptionPanel* panel = window->subscriptionPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->groupCount(), 1);
    return panel;
  }

  // Presses "立即更新" and waits for the round to end; no box may appear meanwhile.
  void updateNow(SubscriptionPanel& panel) {
    QSignalSpy finished(lists->subscriptions.get(), &SubscriptionUpdater::roundFinished);
    QTest::mouseClick(panel.updateButton(0), Qt::LeftButton);
    EXPECT_FALSE(panel.updateButton(0)->isEnabled()) << "one round at a time";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(panel.updateButton(0)->isEnabled());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible()) << "a box was shown";
    }
  }

  // Takes the good list of `site` into the kept copy, in a window that is closed again.
  void takeGoodList(const Site& site) {
    SubscriptionPanel* panel = open(site.subscription());
    updateNow(*panel);
    ASSERT_EQ(column(*panel->table(0), 1), site.addresses());
    delete LineWindow::current();
    lists.reset();
  }

  std::string linesPath() const { return folder.file("zedade/lines.conf"); }

  TempFolder folder;
  TempFolder copies;
  std::string buttonName = "万能解析";  // the play buttons' lines' name
  std::optional<StartLists> lists;
};

TEST_F(SubscriptionPanelTest, AGoodListShowsItsLinesSerialAndExpiry) {
  const Site site;
  SubscriptionPanel* panel = open(site.subscription());
  EXPECT_EQ(panel->table(0)->rowCount(), 0);
  EXPECT_EQ(panel->listLabel(0)->text(), QStringLiteral("还没有取得列表"));
  EXPECT_EQ(panel->statusLabel(0)->text(), QStringLiteral("尚未更新"));
  EXPECT_TRUE(panel->group(0)->title().contains(QStringLiteral("公共线路")));

  updateNow(*panel);
  const auto& state = lists->subscriptions->states()[0];
  ASSERT_TRUE(state.list) << state.lastProblem;
  EXPECT_EQ(state.list->lines.size(), 2u);
  EXPECT_EQ(column(*panel->table(0), 1), site.addresses());
  EXPECT_EQ(panel->table(0)->item(0, 0)->text(), QStringLiteral("\u2068替身万能\u2069")) << "shown isolated";
  const QString listLine = panel->listLabel(0)->text();
  EXPECT_TRUE(listLine.startsWith(QStringLiteral("序号 43，有效期至 2099-12-31，取得于 "))) << listLine.toStdString();
  EXPECT_TRUE(listLine.endsWith(QStringLiteral("，2 条线路"))) << listLine.toStdString();
  EXPECT_TRUE(panel->statusLabel(0)->text().endsWith(QStringLiteral("，成功")));
  // The table is read-only: a double click opens no editor and changes nothing.
  EXPECT_EQ(panel->table(0)->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Each server that refuses or fails: the copy taken before stays in use, and the window says why.
TEST_F(SubscriptionPanelTest, EachRefusalKeepsTheLastGoodCopyAndSaysWhyInTheWindow) {
  const Site good;
  takeGoodList(good);
  struct Case {
    const char* what;
    std::optional<standin::LinesServing> serving;  // none: the server is down
    const char* said;
  };
  using enum standin::LinesServing;
  const Case cases[] = {
      {"another key", OtherKey, "线路订阅「公共线路」的签名不是订阅的密钥所签"},
      {"expired", Expired, "线路订阅「公共线路」已过期（2020-01-31）"},
      {"older", Older, "线路订阅「公共线路」比已有的旧（序号 41 < 43）"},
      {"garbage", Garbage, "线路订阅「公共线路」的签名文件不完整或不是签名"},
      {"down", std::nullopt, "线路订阅「公共线路」的列表取不到（连不上或超时）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Site> hostile;
    if (c.serving) hostile.emplace(*c.serving);
    SubscriptionPanel* panel = open(hostile ? hostile->subscription() : DownSubscription());
    EXPECT_EQ(column(*panel->table(0), 1), good.addresses()) << "the copy, before any fetch";
    updateNow(*panel);
    EXPECT_EQ(column(*panel->table(0), 1), good.addresses());
    EXPECT_TRUE(panel->listLabel(0)->text().startsWith(QStringLiteral("序号 43，有效期至 2099-12-31")));
    const QString status = panel->statusLabel(0)->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("上次更新：")) && status.endsWith(QStringLiteral("，失败：") + c.said))
        << status.toStdString();
    const auto& state = lists->subscriptions->states()[0];
    ASSERT_TRUE(state.list);
    EXPECT_EQ(state.list->fields.serial, standin::kStandinLinesSerial);
    delete LineWindow::current();
    lists.reset();
  }
}

TEST_F(SubscriptionPanelTest, ACopyEditedOnDiskIsRefusedAndAnExpiredOneSaysSo) {
  const Site site;
  takeGoodList(site);
  {
    const std::string list = subscription::CopyFilesOf(copies.path(), site.subscription()).list;
    std::ofstream(list, std::ios::app) << "偷加的 = http://evil.example.org/?url=\n";
  }
  SubscriptionPanel* panel = open(DownSubscription());
  EXPECT_FALSE(lists->subscriptions->states()[0].list);
  EXPECT_EQ(panel->table(0)->rowCount(), 0);
  EXPECT_EQ(panel->listLabel(0)->text(),
            QStringLiteral("线路订阅「公共线路」保存的副本已被改动或损坏，不再使用，没有可用的线路"));
  EXPECT_FALSE(panel->copyButton(0)->isEnabled());
  delete LineWindow::current();
  lists.reset();

  // The good copy again (the same bytes: the serial taken allows them), read on a day after its expiry.
  takeGoodList(site);
  panel = open(DownSubscription(), [] { return int64_t{4102444800}; });  // 2100-01-01
  EXPECT_FALSE(lists->subscriptions->states()[0].list);
  EXPECT_EQ(panel->table(0)->rowCount(), 0);
  EXPECT_EQ(panel->listLabel(0)->text(), QStringLiteral("线路订阅「公共线路」已过期（2099-12-31），没有可用的线路"));
}

TEST_F(SubscriptionPanelTest, ASubscribedLineIsCopiedIntoThePersonalListUnderAFreeName) {
  const Site site;
  folder.write("zedade/lines.conf", "替身万能 = https://mine.example.org/?url=\n");
  SubscriptionPanel* panel = open(site.subscription());
  updateNow(*panel);
  EXPECT_FALSE(panel->copyButton(0)->isEnabled()) << "nothing selected";
  for (int row : {0, 1, 0}) {
    panel->table(0)->selectRow(row);
    ASSERT_TRUE(panel->copyButton(0)->isEnabled());
    QTest::mouseClick(panel->copyButton(0), Qt::LeftButton);
  }
  const std::string u = "http://" + site.hostPort() + "/?url=";
  const std::string b = "http://" + site.hostPort() + "/qqvip.php/?url=";
  using NameAndAddress = std::pair<std::string, std::string>;
  const std::vector<NameAndAddress> expected{{"替身万能", "https://mine.example.org/?url="},
                                             {"替身万能（公共线路）", u},
                                             {"替身备用", b},
                                             {"替身万能（公共线路） 2", u}};
  std::vector<NameAndAddress> personal;
  for (const Line& line : lists->personalLines.lines()) personal.emplace_back(line.name, line.address);
  EXPECT_EQ(personal, expected);
  EXPECT_EQ(ReadLinesFile(linesPath()).lines.size(), 4u) << "written at once";
  EXPECT_EQ(lists->subscriptions->states()[0].list->lines.size(), 2u) << "the subscription stays as it was";
}

// A play button's name is no personal line's: the copy takes a free one, as beside a personal line.
TEST_F(SubscriptionPanelTest, ASubscribedLineNamedLikeAButtonIsCopiedUnderAFreeName) {
  const Site site;
  buttonName = "替身备用";
  SubscriptionPanel* panel = open(site.subscription());
  updateNow(*panel);
  panel->table(0)->selectRow(1);
  QTest::mouseClick(panel->copyButton(0), Qt::LeftButton);
  ASSERT_EQ(lists->personalLines.lines().size(), 1u);
  EXPECT_EQ(lists->personalLines.lines()[0].name, "替身备用（公共线路）");
}

TEST_F(SubscriptionPanelTest, TheCheckCoversTheSubscribedLines) {
  const Site site;
  SubscriptionPanel* panel = open(site.subscription());
  updateNow(*panel);
  LineWindow* window = LineWindow::current();
  QApplication::clipboard()->clear();
  QTest::mouseClick(window->checkButton(), Qt::LeftButton);
  const QStringList waiting = column(*panel->table(0), 2);
  EXPECT_TRUE(waiting.contains(QStringLiteral("等待检测")) || waiting.contains(QStringLiteral("检测中…")))
      << waiting.join(',').toStdString();
  ASSERT_TRUE(waitUntil([&] { return window->checkButton()->text() == QStringLiteral("检测"); }, 90000));
  // The stand-in's parsing pages draw on a canvas and ask for no media.
  const QString noVideo = QStringLiteral("能打开，没有视频");
  EXPECT_EQ(column(*panel->table(0), 2), (QStringList{noVideo, noVideo}));
}

}  // namespace
}  // namespace zedade
