// The values a setting of each kind accepts, and the reasons given for the ones it refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/build_config.h"
#include "config/setting_check.h"

namespace zedade {
namespace {

// One value to check against one kind of setting, with the expected part of the reason.
struct ValueCase {
  const char* name;
  SettingKind kind;
  std::string value;
  const char* problem;  // a part of the reason; null when the value is valid
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class SettingValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SettingValues, AreTakenOrRefusedWithAReason) {
  const ValueCase& c = GetParam();
  // ProblemWithValue returns no value when the value is accepted and the reason text when it is
  // refused.
  const auto problem = ProblemWithValue(c.kind, c.value);
  if (c.problem == nullptr) {
    // The streamed message is evaluated only on failure, which here means only when a problem is
    // present, so the dereference is reached only then.
    EXPECT_FALSE(problem.has_value()) << *problem;
  } else {
    ASSERT_TRUE(problem.has_value());
    // Matching by substring lets each case pin down only the part that sets its refusal apart.
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
  }
}

using K = SettingKind;
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingValues,
    ::testing::Values(
        ValueCase{"HostName", K::Host, "parse.example.com", nullptr},
        ValueCase{"HostWithPort", K::Host, "127.0.0.1:18080", nullptr},
        ValueCase{"HostIpv6WithPort", K::Host, "[::1]:8080", nullptr},
        ValueCase{"HostSingleLabel", K::Host, "localhost", nullptr}, ValueCase{"HostEmpty", K::Host, "", "empty"},
        ValueCase{"HostWithScheme", K::Host, "http://parse.example.com", "not an address with a scheme"},
        ValueCase{"HostWithPath", K::Host, "parse.example.com/x", "no path"},
        ValueCase{"HostWithUser", K::Host, "me@parse.example.com", "no path, query or user name"},
        ValueCase{"HostPortZero", K::Host, "example.com:0", "between 1 and 65535"},
        ValueCase{"HostPortTooLarge", K::Host, "example.com:65536", "between 1 and 65535"},
        ValueCase{"HostPortNotANumber", K::Host, "example.com:http", "port is not a number"},
        ValueCase{"HostEmptyPort", K::Host, "example.com:", "port is not a number"},
        ValueCase{"HostDoubleDot", K::Host, "example..com", "empty label"},
        ValueCase{"HostTrailingHyphenLabel", K::Host, "bad-.example.com", "hyphen"},
        ValueCase{"HostUnderscore", K::Host, "a_b.example.com", "letters, digits, hyphens and dots"},
        ValueCase{"HostUnclosedIpv6", K::Host, "[::1:80", "closing"},
        ValueCase{"HostIpv6Colons", K::Host, "[:::::]:1", "not a valid IPv6 address"},
        ValueCase{"HostIpv6TwoRuns", K::Host, "[1::2::3]", "not a valid IPv6 address"},
        ValueCase{"HostIpv6NineGroups", K::Host, "[1:2:3:4:5:6:7:8:9]", "not a valid IPv6 address"},
        ValueCase{"HostIpv6LongGroup", K::Host, "[12345::1]", "not a valid IPv6 address"},
        ValueCase{"HostIpv6Dots", K::Host, "[...]", "not a valid IPv6 address"},
        ValueCase{"HostIpv6Full", K::Host, "[2001:db8:0:0:0:0:0:1]", nullptr},
        ValueCase{"HostIpv6MappedIpv4", K::Host, "[::ffff:127.0.0.1]:80", nullptr},
        ValueCase{"UrlIpv6Colons", K::Url, "http://[:::::]:1/", "not a valid IPv6 address"},
        ValueCase{"HostInnerSpace", K::Host, "example .com", "space"},
        ValueCase{"HostUtf8", K::Host, "\xE8\xA7\x86\xE9\xA2\x91.example.com", "ASCII"},  // 视频 in UTF-8
        ValueCase{"HostGbk", K::Host, "\xCA\xD3\xC6\xB5.example.com", "ASCII"},           // 视频 in GBK
        ValueCase{"UrlHttp", K::Url, "http://127.0.0.1:18080/announcement.html", nullptr},
        ValueCase{"UrlHttpsUpperCaseScheme", K::Url, "HTTPS://example.com/a?b=c#d", nullptr},
        ValueCase{"UrlHostOnly", K::Url, "http://example.com", nullptr},
        ValueCase{"UrlFtp", K::Url, "ftp://example.com/a", "http:// or https://"},
        ValueCase{"UrlFile", K::Url, "file:///etc/passwd", "http:// or https://"},
        ValueCase{"UrlJavascript", K::Url, "javascript:alert(1)", "http:// or https://"},
        ValueCase{"UrlNoScheme", K::Url, "example.com/a", "http:// or https://"},
        ValueCase{"UrlNoHost", K::Url, "http:///path", "no host"},
        ValueCase{"UrlUserName", K::Url, "http://user@example.com/", "user name"},
        ValueCase{"UrlBadPort", K::Url, "http://example.com:99999/", "in the address's host"},
        ValueCase{"UrlQuote", K::Url, "http://example.com/\"x", "percent-encoded"},
        ValueCase{"UrlUtf8Path", K::Url, "http://example.com/\xE5\x85\xAC\xE5\x91\x8A.html", "ASCII"},  // 公告
        ValueCase{"UrlControlCharacter", K::Url, std::string("http://example.com/\x01", 20), "control"},
        ValueCase{"Number", K::Number, "10000", nullptr}, ValueCase{"NumberWithLetter", K::Number, "1000O", "digits"},
        ValueCase{"NumberNegative", K::Number, "-5", "digits"},
        ValueCase{"NumberTooLong", K::Number, "1234567890123456", "15 digits"},
        ValueCase{"Base64Key", K::Base64, "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=", nullptr},
        ValueCase{"Base64BadCharacter", K::Base64, "ab*d", "base64"},
        ValueCase{"Base64BadLength", K::Base64, "abcde", "base64"},
        ValueCase{"Base64PaddingInside", K::Base64, "ab=d", "base64"},
        ValueCase{"ProgramName", K::Program, "mpv", nullptr},
        ValueCase{"ProgramPathWithSpaces", K::Program, "/opt/My Player/bin/my player", nullptr},
        ValueCase{"ProgramLeadingSpace", K::Program, " /opt/player", "begin or end with a space"},
        ValueCase{"ProgramTrailingSpace", K::Program, "/opt/player ", "begin or end with a space"},
        ValueCase{"ProgramTab", K::Program, "/opt/my\tplayer", "control"},
        ValueCase{"ProgramShellCharacters", K::Program, "mpv;id", "letters, digits, spaces"},
        ValueCase{"ProgramOption", K::Program, "-mpv", "may not begin with '-'"},
        ValueCase{"SwitchOn", K::Switch, "on", nullptr}, ValueCase{"SwitchOff", K::Switch, "off", nullptr},
        ValueCase{"SwitchTrue", K::Switch, "true", "on or off"}, ValueCase{"SwitchCapital", K::Switch, "On", "on or off"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// A number row with a range takes its bounds and nothing outside them; a row without one any number.
TEST(SettingRange, BoundsAreInsideAndNothingElse) {
  // A number row with bounds; the last two values are the smallest and largest accepted numbers, 3
  // and 60.
  const SettingRow ranged{"delay", SettingKind::Number, "8", "{}", "a delay", SettingScope::UserFile, "", 3, 60};
  // The same kind of row with no bounds, so only the number's form is checked.
  const SettingRow open{"count", SettingKind::Number, "8", "{}", "a count", SettingScope::UserFile};
  // Both bounds are inside, and "003" counts as 3.
  for (const char* value : {"3", "60", "003"}) EXPECT_EQ(ProblemWithSetting(ranged, value), std::nullopt) << value;
  // 0, 2 and 61 fall outside the range. "100000000000000" has fifteen digits, the most a number
  // may have, so it passes the form check and fails only on the range. All four get the same
  // reason.
  for (const char* value : {"0", "2", "61", "100000000000000"}) {
    const auto problem = ProblemWithSetting(ranged, value);
    ASSERT_TRUE(problem.has_value()) << value;
    EXPECT_EQ(*problem, "the number is not between 3 and 60");
  }
  // A value that is not digits is refused for its form, with a different reason, so only the
  // refusal itself is checked.
  EXPECT_NE(ProblemWithSetting(ranged, "x"), std::nullopt);
  // The fifteen-digit number the ranged row refused is accepted where there are no bounds.
  EXPECT_EQ(ProblemWithSetting(open, "100000000000000"), std::nullopt);
}

// Every built-in value is one the configuration file would accept, so --print-config's output is
// itself a valid file; every key is unique and every form uses its value.
TEST(BuiltInSettings, AreValidUniqueAndUsed) {
  // Each row of the real table is checked on its own, and its key appears in any failure.
  for (const SettingRow& row : kBuiltInSettings) {
    SCOPED_TRACE(std::string(row.key));
    // Only a build-only row, one that replaces another (a button's whole line) or one that says what
    // it means unset may be unset.
    const bool mayBeUnset =
        row.scope == SettingScope::BuildOnly || !row.replacesKey.empty() || !row.unsetMeaning.empty();
    // An empty built-in value is still checked unless the row may be unset, so a required row left
    // empty fails here.
    if (!row.builtIn.empty() || !mayBeUnset) {
      const auto problem = ProblemWithSetting(row, row.builtIn);
      // As above, the message is built only when a problem is present.
      EXPECT_FALSE(problem.has_value()) << *problem;
    }
    EXPECT_NE(row.form.find("{}"), std::string_view::npos);
    EXPECT_FALSE(row.use.empty());
    // Counts the rows with this key, itself included, so a count of exactly one means the key is
    // not repeated.
    int same = 0;
    for (const SettingRow& other : kBuiltInSettings) same += other.key == row.key ? 1 : 0;
    EXPECT_EQ(same, 1);
    // BuiltInValue looks the key up in the table and must give back this row's own value.
    EXPECT_EQ(BuiltInValue(row.key), row.builtIn);
    // A row that replaces another needs the replaced row to have a non-empty built-in value.
    if (!row.replacesKey.empty()) {
      EXPECT_NE(BuiltInValue(row.replacesKey), "") << "replaces a row that is set";
    }
  }
  // An unknown key gives an empty string.
  EXPECT_EQ(BuiltInValue("no_such_key"), "");
}

}  // namespace
}  // namespace zedade
