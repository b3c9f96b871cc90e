#include "subscription/subscription_refresh.h"

#include <gtest/gtest.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "config_test_support.h"
#include "mini_http_server.h"
#include "standin_pages.h"
#include "subscription/subscription_copy.h"
#include "run_command.h"
#include "test_update_key.h"

namespace zedade::subscription {
namespace {

using testing::TempFolder;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A stand-in site serving its line list as `serving` asks; with `handler` in front of its pages.
std::unique_ptr<standin::MiniHttpServer> Site(standin::LinesServing serving,
                                              standin::MiniHttpServer::Handler handler = {}) {
  auto server = std::make_unique<standin::MiniHttpServer>();
  if (handler) server->handle(std::move(handler));
  standin::SiteOptions options;
  options.lines = serving;
  standin::RegisterRoutes(*server, options);
  EXPECT_GT(server->listen(0), 0);
  server->start();
  return server;
}

class RefreshTest : public ::testing::Test {
 protected:
  Subscription on(const standin::MiniHttpServer& server) {
    return {"公共线路", "http://127.0.0.1:" + std::to_string(server.port()) + standin::kStandinLinesPath,
            standin::kTestLinesPublicKey};
  }
  SubscriptionState refresh(const Subscription& subscription) {
    const int64_t now = Now();
    return RefreshSubscription(subscription, m_folder.path(), UtcDate(now), now, m_options);
  }

  TempFolder m_folder;
  HttpOptions m_options = [] {
    HttpOptions options = SubscriptionFetchOptions();
    options.connectTimeoutMs = 2000;
    options.stallTimeoutMs = 2000;
    options.totalTimeoutMs = 5000;
    return options;
  }();
};

TEST_F(RefreshTest, TakesTheSignedListAndKeepsItThroughEveryRefusal) {
  const auto good = Site(standin::LinesServing::Normal);
  const SubscriptionState taken = refresh(on(*good));
  ASSERT_TRUE(taken.list) << taken.lastProblem;
  EXPECT_TRUE(taken.lastProblem.empty());
  EXPECT_EQ(taken.list->fields.serial, standin::kStandinLinesSerial);
  EXPECT_EQ(DateText(taken.list->fields.expiry), standin::kStandinLinesExpiry);
  ASSERT_EQ(taken.list->lines.size(), 2u);
  EXPECT_EQ(taken.list->lines[0].name, "替身万能");
  EXPECT_EQ(taken.list->lines[0].address, "http://127.0.0.1:" + std::to_string(good->port()) + "/?url=");
  EXPECT_NE(taken.takenAt, 0);
  EXPECT_TRUE(StatusLine(taken).ends_with("，成功")) << StatusLine(taken);

  const auto hugeSignature = Site(standin::LinesServing::Normal, [](const auto& request, auto& response) {
    if (!request.path.ends_with(".minisig")) return false;
    response.body = std::string(4 << 20, 'A');
    return true;
  });
  const auto hugeList = Site(standin::LinesServing::Normal, [](const auto& request, auto& response) {
    if (request.path != standin::kStandinLinesPath) return false;
    response.body = std::string(4 << 20, '#');
    return true;
  });
  const auto otherKey = Site(standin::LinesServing::OtherKey);
  const auto expired = Site(standin::LinesServing::Expired);
  const auto older = Site(standin::LinesServing::Older);
  const auto garbage = Site(standin::LinesServing::Garbage);
  auto down = Site(standin::LinesServing::Normal);
  const Subscription downSubscription = on(*down);
  down->stop();
  down.reset();
  struct Case {
    const char* name;
    Subscription subscription;
    std::string problem;
  };
  const Case cases[] = {
      {"OtherKey", on(*otherKey), "线路订阅「公共线路」的签名不是订阅的密钥所签"},
      {"Expired", on(*expired), "线路订阅「公共线路」已过期（2020-01-31）"},
      {"Older", on(*older), "线路订阅「公共线路」比已有的旧（序号 41 < 43）"},
      {"Garbage", on(*garbage), "线路订阅「公共线路」的签名文件不完整或不是签名"},
      {"HugeSignature", on(*hugeSignature), "线路订阅「公共线路」的签名文件过大"},
      {"HugeList", on(*hugeList), "线路订阅「公共线路」的列表超过 1 MiB"},
      {"ServerDown", downSubscription, "线路订阅「公共线路」的列表取不到（连不上或超时）"},
  };
  for (const Case& c : cases) {
    const SubscriptionState state = refresh(c.subscription);
    EXPECT_EQ(state.lastProblem, c.problem) << c.name;
    ASSERT_TRUE(state.list) << c.name << ": the last good copy stays in use";
    EXPECT_EQ(state.list->lines, taken.list->lines) << c.name;
    EXPECT_EQ(state.takenAt, taken.takenAt) << c.name;
    EXPECT_EQ(StatusLine(state).substr(StatusLine(state).find("，")), "，失败：" + c.problem) << c.name;
  }
  const SubscriptionState again = refresh(on(*good));
  EXPECT_TRUE(again.lastProblem.empty()) << "the same serial with the same bytes: " << again.lastProblem;
}

TEST_F(RefreshTest, StartsFromTheKeptCopyWithoutTheNetwork) {
  const auto good = Site(standin::LinesServing::Normal);
  const Subscription subscription = on(*good);
  const Date today = UtcDate(Now());
  const SubscriptionState none = LoadSubscription(subscription, m_folder.path(), today);
  EXPECT_FALSE(none.list);
  EXPECT_EQ(StatusLine(none), "尚未更新");
  ASSERT_TRUE(refresh(subscription).list);
  good->stop();
  const SubscriptionState loaded = LoadSubscription(subscription, m_folder.path(), today);
  ASSERT_TRUE(loaded.list);
  EXPECT_EQ(loaded.list->lines.size(), 2u);
  EXPECT_EQ(loaded.lastTry, 0);
  EXPECT_TRUE(loaded.copyProblem.empty());

  const std::string list = CopyFilesOf(m_folder.path(), subscription).list;
  std::filesystem::resize_file(list, std::filesystem::file_size(list) - 1);
  const SubscriptionState edited = LoadSubscription(subscription, m_folder.path(), today);
  EXPECT_FALSE(edited.list);
  EXPECT_FALSE(edited.copyProblem.empty());
}

using testing::RunCommand;

// A publisher signs with Debian's `minisign` (README: "Signing line lists"): what it signs is taken,
// and it verifies what the stand-in site serves.
TEST_F(RefreshTest, AgreesWithTheMinisignCommandBothWays) {
  ASSERT_EQ(RunCommand("command -v minisign").first, 0) << "minisign is missing: run scripts/install-deps.sh";
  const std::string keys = standin::kTestKeyFolder;
  const std::string list = m_folder.write("lines.txt", "A = http://127.0.0.1:9/a?url=\n");
  const auto [signedStatus, signOutput] = RunCommand("minisign -S -s '" + keys + "/lines-test.key' -m '" + list +
                                                     "' -t 'zedade-lines 43 2027-01-31' </dev/null");
  ASSERT_EQ(signedStatus, 0) << signOutput;
  const ListCheck check =
      CheckSubscribedList({"公共线路", testing::ReadWholeFile(list), testing::ReadWholeFile(list + ".minisig"),
                           *minisign::ParsePublicKey(standin::kTestLinesPublicKey), TakenList{42, ""}, {2027, 1, 31}});
  ASSERT_TRUE(check.accepted) << check.reason;
  EXPECT_EQ(check.accepted->fields.serial, 43u);

  const auto good = Site(standin::LinesServing::Normal);
  const std::string address = on(*good).address;
  const std::string served = m_folder.write("served.txt", FetchHttp(address).body);
  m_folder.write("served.txt.minisig", FetchHttp(address + ".minisig").body);
  const std::string verify = "minisign -V -p '" + keys + "/lines-test.pub' -m '" + served + "'";
  const auto [verifiedStatus, verifyOutput] = RunCommand(verify);
  EXPECT_EQ(verifiedStatus, 0) << verifyOutput;
  EXPECT_NE(verifyOutput.find("Trusted comment: zedade-lines 43 2099-12-31"), std::string::npos) << verifyOutput;
}

}  // namespace
}  // namespace zedade::subscription

namespace zedade::subscription {
namespace {

// The line window's line for the list in use, for each kind of state.
TEST(ListLineTest, SaysWhatListIsInUseOrWhyNone) {
  SubscriptionState untaken;  // the time it was taken is not known: no "取得于"
  untaken.list = AcceptedList{{43, {2027, 1, 31}}, "", {{"A", "https://a.example.org/?v=", {}}}, {}};
  SubscriptionState spoilt;
  spoilt.copyProblem = "线路订阅「公共线路」保存的副本已被改动或损坏，不再使用";
  struct Case {
    const char* what;
    const SubscriptionState& state;
    Date today;
    std::string said;
  };
  const Case cases[] = {
      {"in use", untaken, {2027, 1, 31}, "序号 43，有效期至 2027-01-31，1 条线路"},
      {"expired since it was taken", untaken, {2027, 2, 1}, "序号 43，已过期（2027-01-31），1 条线路"},
      {"a spoilt copy", spoilt, {2027, 1, 1}, "线路订阅「公共线路」保存的副本已被改动或损坏，不再使用，没有可用的线路"},
      {"nothing yet", SubscriptionState{}, {2027, 1, 1}, "还没有取得列表"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListLine(c.state, c.today), c.said) << c.what;
}

}  // namespace
}  // namespace zedade::subscription
