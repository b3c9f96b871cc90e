#include "subscription/subscription_updater.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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

TEST(SubscriptionUpdaterTest, UpdatesEverySubscriptionOffTheUiThreadAndStartsFromTheCopies) {
  standin::MiniHttpServer site;
  standin::RegisterRoutes(site, {});
  ASSERT_GT(site.listen(0), 0);
  site.start();
  // A server that answers nothing: the first subscription's fetch waits for its stall limit, and the
  // UI thread goes on meanwhile.
  standin::MiniHttpServer silent;
  silent.handle([](const auto&, auto& response) {
    response.bodyBytesSent = 0;
    response.stallMs = 1500;
    return true;
  });
  ASSERT_GT(silent.listen(0), 0);
  silent.start();
  TempFolder folder;
  const std::vector<Subscription> subscriptions{On(silent, "慢的"), On(site, "公共线路")};
  {
    SubscriptionUpdater updater(subscriptions, folder.path());
    HttpOptions options = SubscriptionFetchOptions();
    options.stallTimeoutMs = 1000;
    updater.setFetchOptions(options);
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
  standin::MiniHttpServer silent;
  silent.handle([](const auto&, auto& response) {
    response.bodyBytesSent = 0;
    response.stallMs = 3000;
    return true;
  });
  ASSERT_GT(silent.listen(0), 0);
  silent.start();
  TempFolder folder;
  int delivered = 0;
  {
    SubscriptionUpdater updater({On(silent, "a"), On(silent, "b"), On(silent, "c")}, folder.path());
    HttpOptions options = SubscriptionFetchOptions();
    options.stallTimeoutMs = 1000;
    updater.setFetchOptions(options);
    QObject::connect(&updater, &SubscriptionUpdater::updated, [&] { ++delivered; });
    ASSERT_TRUE(updater.update());
  }
  testing::pumpEvents(200);
  EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace zedade::subscription
