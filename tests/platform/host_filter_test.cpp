// The request filter's host matching: which hosts a filter blocks, and by which list.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/host_filter.h"

namespace zedade {
namespace {

// One table row: the case name also names the test instance, and an empty optional means no list
// blocks the host.
struct FilterCase {
  const char* name;
  const char* host;
  std::optional<HostList> blockedBy;
};

// Overload found by googletest so a failing case prints its name rather than the raw bytes of the
// struct.
void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class Filter : public ::testing::TestWithParam<FilterCase> {};

// Every case runs against the same five entries; blockedBy returns the list that blocks a host or
// nullopt.
TEST_P(Filter, BlocksAHostAndItsSubdomainsOnly) {
  HostFilter filter;
  filter.add("ads.example", HostList::User);
  // Given in mixed case with a trailing dot, yet matched by the lower-case ListGivenInOtherCase
  // row, so entries are normalised as they are added.
  filter.add("Tracker.Example.", HostList::EasyList);
  filter.add("10.0.0.7", HostList::User);
  filter.add("[2001:db8::1]", HostList::User);
  // The Host row still expects User, so re-adding a host under another list does not replace the
  // list it was first added under.
  filter.add("ads.example", HostList::EasyList);  // named by the user's list first
  EXPECT_EQ(filter.blockedBy(GetParam().host), GetParam().blockedBy);
}

// The last argument names each instance after its case, so names must stay unique and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Filter,
    ::testing::Values(FilterCase{"Host", "ads.example", HostList::User},
                      FilterCase{"Subdomain", "x.y.ads.example", HostList::User},
                      FilterCase{"LookAlikeSuffix", "bads.example", std::nullopt},
                      FilterCase{"LookAlikePrefix", "ads.example.org", std::nullopt},
                      FilterCase{"ParentIsNotBlocked", "example", std::nullopt},
                      FilterCase{"UpperCase", "X.ADS.Example", HostList::User},
                      FilterCase{"TrailingDot", "ads.example.", HostList::User},
                      FilterCase{"ListGivenInOtherCase", "cdn.tracker.example", HostList::EasyList},
                      FilterCase{"IpLiteral", "10.0.0.7", HostList::User},
                      FilterCase{"IpLiteralIsNotADomain", "1.10.0.0.7", std::nullopt},
                      FilterCase{"OtherIp", "10.0.0.8", std::nullopt},
                      FilterCase{"Ipv6", "[2001:db8::1]", HostList::User}, FilterCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedade
