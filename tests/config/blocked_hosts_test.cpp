// The request filter's lists as read: the user's blocked hosts file and its problems, and the
// host-only rules taken from an EasyList, whose exceptions the filter then lets through.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/blocked_hosts.h"
#include "config/lines_file.h"
#include "config_test_support.h"
#include "platform/host_filter.h"

namespace zedade {
namespace {

using testing::TempFolder;

// Comment lines are skipped, and surrounding spaces and a trailing \r are trimmed before each host
// is checked.
TEST(BlockedHostsFile, TakesHostsAndReportsBadLines) {
  const BlockedHostsFile list = BlockedHostsFromText("blocked-hosts.conf",
                                                     "# ads\n"
                                                     "ads.example\n"
                                                     "  pop.example.org  \r\n"
                                                     "http://x.example/\n"
                                                     "x.example:8080\n"
                                                     "a..b\n"
                                                     "斗.example\n"
                                                     "10.1.2.3\n"
                                                     "[::1]\n");
  // Hosts are kept in file order, and plain IPv4 addresses and bracketed IPv6 addresses are
  // accepted.
  EXPECT_EQ(list.hosts, (std::vector<std::string>{"ads.example", "pop.example.org", "10.1.2.3", "[::1]"}));
  ASSERT_EQ(list.problems.size(), 4u);
  EXPECT_EQ(list.problems[0].line, 4);
  EXPECT_NE(list.problems[0].reason.find("not an address"), std::string::npos);
  EXPECT_NE(list.problems[1].reason.find("without a port"), std::string::npos);
  EXPECT_NE(list.problems[2].reason.find("empty label"), std::string::npos);
  EXPECT_NE(list.problems[3].reason.find("xn--"), std::string::npos);
}

TEST(BlockedHostsFile, IsReadWithItsBound) {
  TempFolder folder;
  EXPECT_EQ(ReadBlockedHostsFile(folder.file("none.conf")).state, ConfigFileState::NotFound);
  const BlockedHostsFile large =
      ReadBlockedHostsFile(folder.write("large.conf", std::string(kMaxBlockedHostsBytes + 1, '#')));
  EXPECT_EQ(large.state, ConfigFileState::TooLarge);
  ASSERT_EQ(large.problems.size(), 1u);
  EXPECT_NE(large.problems[0].reason.find("larger than 1 MiB"), std::string::npos);
  std::string many;
  // Seventy bad lines: only `kMaxListedProblems` are kept, and the last printed line counts the
  // rest.
  for (int i = 0; i < 70; ++i) many += "bad host\n";
  const BlockedHostsFile bad = ReadBlockedHostsFile(folder.write("bad.conf", many));
  ASSERT_EQ(bad.problems.size(), kMaxListedProblems);
  EXPECT_EQ(ProblemLines(bad, LinesProblemMessage).back(),
            "zedade: " + bad.file + ": … and " + std::to_string(70 - kMaxListedProblems) + " more problems");
}

// Only plain ||host^ rules with a dotted host are taken. Options, paths, wildcards, element hiding
// and comments drop a rule, and an exception that carries an option adds no second allowed entry.
TEST(EasyList, OnlyHostRulesAreTaken) {
  const EasyListHosts hosts = EasyListHostsOf(
      "[Adblock Plus 2.0]\n"
      "! comment ||c.example^\n"
      "||ads.example^\n"
      "||pop.example.org^\r\n"
      "||opts.example^$third-party\n"
      "||path.example/ad.js^\n"
      "||wild*.example^\n"
      "@@||allowed.example^\n"
      "@@||allowed.example^$document\n"
      "example.com##.ad\n"
      "||nodot^\n"
      "/banner/*\n");
  EXPECT_EQ(hosts.blocked, (std::vector<std::string>{"ads.example", "pop.example.org"}));
  EXPECT_EQ(hosts.allowed, (std::vector<std::string>{"allowed.example"}));
}

// An EasyList exception lets a host through that a broader rule of EasyList blocks; it does not
// undo the user's own list.
TEST(EasyList, AnExceptionUnblocksAHostOfABlockedParent) {
  // The user's block on mine.example is added before the EasyList rules.
  HostFilter filter;
  filter.add("mine.example", HostList::User);
  const EasyListHosts easyList = EasyListHostsOf(
      "||example.org^\n"
      "@@||good.example.org^\n"
      "||ads.good.example.org^\n"
      "@@||mine.example^\n");
  for (const std::string& host : easyList.blocked) filter.add(host, HostList::EasyList);
  for (const std::string& host : easyList.allowed) filter.allow(host, HostList::EasyList);
  struct Row {
    const char* host;
    std::optional<HostList> blockedBy;
  };
  // The exception for good.example.org lets through that host and its subdomains, even
  // ads.good.example.org with its own EasyList rule. Its sibling bad.example.org stays blocked by
  // the parent, and the EasyList exception for mine.example does not lift the user's block.
  for (const Row& row : {Row{"example.org", HostList::EasyList}, Row{"x.example.org", HostList::EasyList},
                         Row{"good.example.org", std::nullopt}, Row{"cdn.good.example.org", std::nullopt},
                         Row{"ads.good.example.org", std::nullopt}, Row{"mine.example", HostList::User},
                         Row{"bad.example.org", HostList::EasyList}}) {
    EXPECT_EQ(filter.blockedBy(row.host), row.blockedBy) << row.host;
  }
}

}  // namespace
}  // namespace zedade
