#include <gtest/gtest.h>

#include <filesystem>

#include "config/addresses.h"
#include "config/subscriptions_file.h"
#include "config_test_support.h"
#include "test_update_key.h"

namespace zedade::subscription {
namespace {

using testing::TempFolder;

const std::string kKey = standin::kTestLinesPublicKey;

TEST(SubscriptionsFileTest, TakesNamedAddressesWithTheirKeysAndListsWhatItSkips) {
  const Subscription builtIn{kBuiltInSubscriptionName, "https://lines.example.org/lines.txt", kKey};
  std::string text =
      "\xEF\xBB\xBF# my subscriptions\n"
      "朋友的线路 = http://friend.example.org/lines.txt " + kKey + "\n"
      "  spaced   =   https://b.example.org/l.txt\t" + kKey + "  \n"
      "no equals sign\n"
      "bad address = ftp://c.example.org/l.txt " + kKey + "\n"
      "no key = http://d.example.org/l.txt\n"
      "bad key = http://e.example.org/l.txt RWQAAAAA\n"
      "朋友的线路 = http://again.example.org/l.txt " + kKey + "\n"
      "公共线路 = http://mine.example.org/l.txt " + kKey + "\n";
  for (int i = 3; i <= 9; ++i) text += "s" + std::to_string(i) + " = http://s.example.org/" + std::to_string(i) + " " + kKey + "\n";
  const SubscriptionsFile file = SubscriptionsFromText("subscriptions.conf", text, builtIn);
  ASSERT_EQ(file.subscriptions.size(), kMaxSubscriptions);
  EXPECT_EQ(file.subscriptions[0], builtIn);
  EXPECT_EQ(file.subscriptions[1], (Subscription{"朋友的线路", "http://friend.example.org/lines.txt", kKey}));
  EXPECT_EQ(file.subscriptions[2], (Subscription{"spaced", "https://b.example.org/l.txt", kKey}));
  EXPECT_EQ(file.subscriptions[7].name, "s7");
  struct Expected {
    int line;
    const char* name;
    const char* reason;
  };
  const Expected expected[] = {
      {4, "", "not a \"name = address key\" line"},
      {5, "bad address", "not a valid address"},
      {6, "no key", "not a minisign public key"},
      {7, "bad key", "not a minisign public key"},
      {8, "朋友的线路", "the name is given again"},
      {9, "公共线路", "the name is given again"},
      {15, "s8", "more than 8 subscriptions"},
      {16, "s9", "more than 8 subscriptions"},
  };
  ASSERT_EQ(file.problems.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(file.problems[i].line, expected[i].line) << i;
    EXPECT_EQ(file.problems[i].key, expected[i].name) << i;
    EXPECT_TRUE(file.problems[i].reason.starts_with(expected[i].reason)) << file.problems[i].reason;
    EXPECT_TRUE(file.problems[i].reason.ends_with("; the line is skipped")) << file.problems[i].reason;
  }
}

TEST(SubscriptionsFileTest, ReadsWithinItsBoundAndListsABoundedNumberOfProblems) {
  TempFolder folder;
  const Subscription builtIn{kBuiltInSubscriptionName, "https://lines.example.org/lines.txt", kKey};
  const SubscriptionsFile missing = ReadSubscriptionsFile(folder.file("none.conf"), builtIn);
  EXPECT_EQ(missing.state, ConfigFileState::NotFound);
  EXPECT_EQ(missing.subscriptions, std::vector<Subscription>{builtIn});
  EXPECT_TRUE(missing.problems.empty());

  const SubscriptionsFile large =
      ReadSubscriptionsFile(folder.write("large.conf", std::string(kMaxSubscriptionsFileBytes + 1, '#')), builtIn);
  EXPECT_EQ(large.state, ConfigFileState::Unreadable);
  EXPECT_EQ(large.subscriptions, std::vector<Subscription>{builtIn});
  ASSERT_EQ(large.problems.size(), 1u);

  std::string junk;
  for (int i = 0; i < 30; ++i) junk += "junk\n";
  const SubscriptionsFile many = ReadSubscriptionsFile(folder.write("junk.conf", junk));
  ASSERT_EQ(many.problems.size(), kMaxListedProblems + 1);
  EXPECT_EQ(many.problems.back().reason, "10 more problems are not listed");
  EXPECT_TRUE(many.subscriptions.empty());
}

TEST(SubscriptionsFileTest, TheBuiltInSubscriptionNeedsBothRows) {
  Addresses addresses = Addresses::fromBuild();
  EXPECT_FALSE(BuiltInSubscription(addresses)) << "this build sets no line list";
  addresses.linesUrl = "https://lines.example.org/lines.txt";
  EXPECT_FALSE(BuiltInSubscription(addresses));
  addresses.linesPublicKey = kKey;
  EXPECT_EQ(BuiltInSubscription(addresses),
            (Subscription{"公共线路", "https://lines.example.org/lines.txt", kKey}));
  addresses.linesUrl.clear();
  EXPECT_FALSE(BuiltInSubscription(addresses));
}

}  // namespace
}  // namespace zedade::subscription
