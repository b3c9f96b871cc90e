/*
 * These tests cover the subscriptions file reader, the built-in subscription formed from build
 * addresses, and the on-disk copy of an accepted list. In the tests here, the built-in
 * subscription comes first, "name = address key" lines follow in order up to kMaxSubscriptions,
 * and each skipped line is listed with its line number, name and a reason. CopyTest signs a list,
 * accepts it through CheckSubscribedList and stores it with WriteCopy. ReadCopy then gives the
 * list back only while the stored files still check out and the list has not expired, yet it
 * reports the last taken serial even when it refuses the list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "config/addresses.h"
#include "config/subscriptions_file.h"
#include "config_test_support.h"
#include "subscription/subscription_copy.h"
#include "test_update_key.h"
#include "update_signer.h"

namespace zedade::subscription {
namespace {

using testing::TempFolder;

// The test key for lines, used as the key column in every valid row.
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
  // Spaces around the name and address, the tab before the key and the trailing spaces are all
  // trimmed.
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
    // Only the start of each reason and the common ending are fixed.
    EXPECT_TRUE(file.problems[i].reason.starts_with(expected[i].reason)) << file.problems[i].reason;
    EXPECT_TRUE(file.problems[i].reason.ends_with("; the line is skipped")) << file.problems[i].reason;
  }
}

TEST(SubscriptionsFileTest, ReadsWithinItsBoundAndListsABoundedNumberOfProblems) {
  TempFolder folder;
  const Subscription builtIn{kBuiltInSubscriptionName, "https://lines.example.org/lines.txt", kKey};
  // A missing file is not a problem: the state is NotFound and the built-in subscription stands
  // alone.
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
  // No built-in is passed here. With 30 bad lines, kMaxListedProblems are listed and the remaining
  // 10 are only counted, so 20 are listed.
  const SubscriptionsFile many = ReadSubscriptionsFile(folder.write("junk.conf", junk));
  EXPECT_EQ(many.problems.size(), kMaxListedProblems);
  EXPECT_EQ(many.unlistedProblems, 10u);
  EXPECT_TRUE(many.subscriptions.empty());
}

// A built-in subscription needs both the list URL and the public key. Either one alone gives none.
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

TEST(CopyFolderTest, LivesInTheStateFolder) {
  // An absolute state folder, with or without a trailing slash, gets zedade/subscriptions
  // appended. A relative or empty one falls back to .local/state under the home folder, and two
  // null inputs give an empty path.
  EXPECT_EQ(CopyFolder("/x/state", "/home/a"), "/x/state/zedade/subscriptions");
  EXPECT_EQ(CopyFolder("/x/state/", "/home/a"), "/x/state/zedade/subscriptions");
  EXPECT_EQ(CopyFolder("relative", "/home/a"), "/home/a/.local/state/zedade/subscriptions");
  EXPECT_EQ(CopyFolder("", "/home/a"), "/home/a/.local/state/zedade/subscriptions");
  EXPECT_EQ(CopyFolder(nullptr, nullptr), "");
}

class CopyTest : public ::testing::Test {
 protected:
  // Signs `list` with the subscription's key, takes it by the rule and keeps it as the copy.
  AcceptedList keep(const std::string& list, const std::string& comment, int64_t at = 1000) {
    // Expects the list to be accepted and WriteCopy's result to be false on success. The accepted
    // list is then returned for comparison.
    const std::string minisig = standin::SignMinisig(m_secret, list, comment);
    const ListCheck check = CheckSubscribedList({m_subscription.name, list, minisig, m_key, std::nullopt, m_today});
    EXPECT_TRUE(check.accepted) << check.reason;
    EXPECT_FALSE(WriteCopy(m_folder.path(), m_subscription, list, minisig, *check.accepted, at));
    return *check.accepted;
  }

  TempFolder m_folder;
  Subscription m_subscription{"公共线路", "http://127.0.0.1:9/lines.txt", kKey};
  standin::SecretKey m_secret = *standin::ParseSecretKey(standin::kTestLinesSecretKey);
  minisign::PublicKey m_key = *minisign::ParsePublicKey(kKey);
  // This date lies before the 2027-01-31 expiry used by the tests.
  Date m_today{2026, 12, 13};
  std::string m_list = "A = http://127.0.0.1:9/a?url=\nB = http://127.0.0.1:9/b?url=\n";
};

TEST_F(CopyTest, AKeptCopyIsTakenAgainWithWhatWasTaken) {
  // With no copy yet, ReadCopy returns neither a list nor a problem.
  EXPECT_FALSE(ReadCopy(m_folder.path(), m_subscription, m_today).list) << "no copy yet";
  EXPECT_TRUE(ReadCopy(m_folder.path(), m_subscription, m_today).problem.empty());
  const AcceptedList kept = keep(m_list, "zedade-lines 43 2027-01-31", 1765600000);
  const StoredCopy copy = ReadCopy(m_folder.path(), m_subscription, m_today);
  ASSERT_TRUE(copy.list) << copy.problem;
  EXPECT_EQ(copy.list->lines, kept.lines);
  EXPECT_EQ(copy.list->fields.serial, 43u);
  ASSERT_TRUE(copy.last);
  EXPECT_EQ(copy.last->serial, 43u);
  EXPECT_EQ(copy.last->hash, minisign::Prehash(m_list));
  // takenAt is the time that was passed to WriteCopy.
  EXPECT_EQ(copy.takenAt, 1765600000);
  EXPECT_TRUE(copy.problem.empty());

  // A copy kept under another public key is ignored entirely: no last taken list is returned, so
  // serial checks start over.
  Subscription rotated = m_subscription;
  rotated.publicKey = standin::kTestUpdatePublicKey;
  EXPECT_FALSE(ReadCopy(m_folder.path(), rotated, m_today).last) << "another key starts afresh";
}

TEST_F(CopyTest, ACopyEditedOnDiskOrExpiredIsNotUsedButStillMarksTheSerial) {
  keep(m_list, "zedade-lines 43 2027-01-31");
  const CopyFiles files = CopyFilesOf(m_folder.path(), m_subscription);
  EXPECT_EQ(std::filesystem::path(files.list).parent_path(), m_folder.path());

  // The copy is still used on its expiry day and refused the day after. Even when it is refused,
  // its serial is still reported as the last taken.
  EXPECT_TRUE(ReadCopy(m_folder.path(), m_subscription, {2027, 1, 31}).list) << "the last day";
  const StoredCopy expired = ReadCopy(m_folder.path(), m_subscription, {2027, 2, 1});
  EXPECT_FALSE(expired.list);
  EXPECT_EQ(expired.problem, "线路订阅「公共线路」已过期（2027-01-31）");
  ASSERT_TRUE(expired.last);
  EXPECT_EQ(expired.last->serial, 43u);

  // Adding a line to the stored list breaks its signature check. The copy is refused as altered,
  // but the serial stays marked.
  m_folder.write(std::filesystem::path(files.list).filename().string(), m_list + "C = http://evil.example/?url=\n");
  const StoredCopy edited = ReadCopy(m_folder.path(), m_subscription, m_today);
  EXPECT_FALSE(edited.list);
  EXPECT_EQ(edited.problem, "线路订阅「公共线路」保存的副本已被改动或损坏，不再使用");
  ASSERT_TRUE(edited.last);
  EXPECT_EQ(edited.last->serial, 43u);

  // Without the signature file the copy cannot be checked, and ReadCopy reports a problem.
  std::filesystem::remove(files.minisig);
  EXPECT_FALSE(ReadCopy(m_folder.path(), m_subscription, m_today).problem.empty()) << "a list without signature";
}

}  // namespace
}  // namespace zedade::subscription
