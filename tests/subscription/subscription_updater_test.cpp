#include "subscription/subscription_updater.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

#include "config_test_support.h"
#include "mini_http_server.h"
#include "qt_wait.h"
#include "standin_pages.h"
#include "test_update_key.h"

namespace zedade::subscription {
namespace {

using testing::TempFolder;
using testing::waitUntil;

Subscription On(const standin::MiniHttpServer& server, const std::string& name) {
  return {name, "http://127.0.0.1:" + std::to_string(server.port()) + standin::kStandinLinesPath,
          standin::kTestLinesPublicKey};
}

// A server that answers every request with its head only, then falls silent for `stallMs`.
std::unique_ptr<standin::MiniHttpServer> SilentServer(int stallMs) {
  auto server = std::make_unique<standin::MiniHttpServer>();
  server->handle([stallMs](const auto&, auto& response) {
    response.bodyBytesSent = 0;
    response.stallMs = stallMs;
    return true;
  });
  EXPECT_GT(server->listen(0), 0);
  server->start();
  return server;
}

// Options whose stall limit ends a fetch from SilentServer(1500 or more).
HttpOptions ShortStall() {
  HttpOptions options = SubscriptionFetchOptions();
  options.stallTimeoutMs = 1000;
  return options;
}

TEST(SubscriptionUpdaterTest, UpdatesEverySubscriptionOffTheUiThreadAndStartsFromTheCopies) {
  standin::MiniHttpServer site;
  standin::RegisterRoutes(site, {});
  ASSERT_GT(site.listen(0), 0);
  site.start();
  // The first subscription's fetch waits for its stall limit, and the UI thread goes on meanwhile.
  const auto silent = SilentServer(1500);
  TempFolder folder;
  const std::vector<Subscription> subscriptions{On(*silent, "慢的"), On(site, "公共线路")};
  {
    SubscriptionUpdater updater(subscriptions, folder.path());
    updater.setFetchOptions(ShortStall());
    ASSERT_EQ(updater.states().size(), 2u);
    EXPECT_FALSE(updater.states()[1].list) << "nothing kept yet";
    QSignalSpy updated(&updater, &SubscriptionUpdater::updated);
    QSignalSpy finished(&updater, &SubscriptionUpdater::roundFinished);
    ASSERT_TRUE(updater.update());
    EXPECT_TRUE(updater.updating());
    EXPECT_FALSE(updater.update()) << "one round at a time";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.at(0).at(0).toInt(), 0);
    EXPECT_EQ(updated.at(1).at(0).toInt(), 1);
    EXPECT_FALSE(updater.states()[0].list);
    EXPECT_FALSE(updater.states()[0].lastProblem.empty());
    ASSERT_TRUE(updater.states()[1].list) << updater.states()[1].lastProblem;
    EXPECT_EQ(updater.states()[1].list->lines.size(), 2u);
    EXPECT_FALSE(updater.updating());
  }
  site.stop();
  SubscriptionUpdater later(subscriptions, folder.path());
  ASSERT_TRUE(later.states()[1].list) << "the kept copy, before any fetch";
  EXPECT_EQ(later.states()[1].list->fields.serial, standin::kStandinLinesSerial);
}

TEST(SubscriptionUpdaterTest, ClosingDuringARoundEndsItAndDeliversNothing) {
  const auto silent = SilentServer(3000);
  TempFolder folder;
  int delivered = 0;
  {
    SubscriptionUpdater updater({On(*silent, "a"), On(*silent, "b"), On(*silent, "c")}, folder.path());
    updater.setFetchOptions(ShortStall());
    QObject::connect(&updater, &SubscriptionUpdater::updated, [&] { ++delivered; });
    ASSERT_TRUE(updater.update());
  }
  EXPECT_TRUE(testing::staysFalse([&] { return delivered > 0; }, 200));
}

}  // namespace
}  // namespace zedade::subscription

namespace zedade::subscription {
namespace {

// A list taken while its date was ahead is dropped once the date has passed, without a fetch.
TEST(SubscriptionUpdaterTest, AListWhoseDatePassesIsNoLongerUsed) {
  standin::MiniHttpServer site;
  standin::RegisterRoutes(site, {});
  ASSERT_GT(site.listen(0), 0);
  site.start();
  TempFolder folder;
  int64_t now = 4102358400;  // 2099-12-31, the stand-in list's last day
  SubscriptionUpdater updater({On(site, "公共线路")}, folder.path(), [&now] { return now; });
  QSignalSpy finished(&updater, &SubscriptionUpdater::roundFinished);
  ASSERT_TRUE(updater.update());
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
  ASSERT_TRUE(updater.states()[0].list) << updater.states()[0].lastProblem;

  QSignalSpy updated(&updater, &SubscriptionUpdater::updated);
  updater.dropExpired();
  EXPECT_TRUE(updater.states()[0].list) << "still its last day";
  EXPECT_EQ(updated.count(), 0);
  now += 24 * 3600;
  updater.dropExpired();
  EXPECT_FALSE(updater.states()[0].list);
  EXPECT_EQ(updater.states()[0].copyProblem, "线路订阅「公共线路」已过期（2099-12-31）");
  EXPECT_EQ(updated.count(), 1);
}

}  // namespace
}  // namespace zedade::subscription
