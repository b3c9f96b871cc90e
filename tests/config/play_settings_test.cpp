// The configuration keys for playing: switch_after within its range, auto_switch and history as
// on or off, and what an unset auto_switch means.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/build_config.h"
#include "config/play_settings.h"
#include "config/user_config.h"

namespace zedade {
namespace {

using namespace std::chrono_literals;

// One row of the table below: the text of a configuration file, the switch_after, auto_switch and
// history it should yield, and a distinctive part of the single problem it should report.
struct PlayKeysCase {
  const char* name;
  std::string file;
  std::chrono::seconds switchAfter;
  std::optional<bool> autoSwitch;
  bool history;
  std::string problem;  // a part of the one problem; empty for none
};
// Lets googletest print a case by its name in failure output rather than as raw bytes.
void PrintTo(const PlayKeysCase& c, std::ostream* out) { *out << c.name; }

class PlayKeys : public ::testing::TestWithParam<PlayKeysCase> {};

TEST_P(PlayKeys, AreTakenOrReportedAndKeepTheirDefault) {
  const PlayKeysCase& c = GetParam();
  // The text is read against the real built-in table under the name zedade.conf, the name the
  // expected problem text begins with, as in "zedade.conf:1: switch_after: ...".
  const Configuration configuration = ConfigurationFromText(kBuiltInSettings, "zedade.conf", c.file);
  const PlaySettings settings = PlaySettings::fromConfiguration(configuration);
  EXPECT_EQ(settings.switchAfter, c.switchAfter);
  EXPECT_EQ(settings.autoSwitch, c.autoSwitch);
  EXPECT_EQ(settings.history, c.history);
  if (c.problem.empty()) {
    // googletest builds the streamed message only when the expectation fails, so front() is
    // reached only when the list holds a problem.
    EXPECT_TRUE(configuration.problems.empty()) << ProblemMessage(configuration.problems.front());
  } else {
    // Each bad case expects exactly one problem, matched by substring so a case can name just its
    // distinctive part.
    ASSERT_EQ(configuration.problems.size(), 1u);
    EXPECT_NE(ProblemMessage(configuration.problems[0]).find(c.problem), std::string::npos)
        << ProblemMessage(configuration.problems[0]);
  }
}

// A refused value leaves its key at the default: 8 seconds, auto_switch unset, history on. Keys
// match in any letter case, and leading zeros still read as a number, so 007 gives 7. The fifteen
// nines of DelayHuge pass the digit check but fall outside 3 to 60. Switches take only lower-case
// on and off.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayKeys,
    ::testing::Values(
        PlayKeysCase{"Defaults", "", 8s, std::nullopt, true, ""},
        PlayKeysCase{"EachSet", "switch_after = 3\nauto_switch = off\nhistory = off\n", 3s, false, false, ""},
        PlayKeysCase{"LargestDelayAndOn", "SWITCH_AFTER = 60\nauto_switch = on\n", 60s, true, true, ""},
        PlayKeysCase{"LeadingZeros", "switch_after = 007\n", 7s, std::nullopt, true, ""},
        PlayKeysCase{"DelayTooShort", "switch_after = 2\n", 8s, std::nullopt, true,
                     "zedade.conf:1: switch_after: not a valid number: the number is not between 3 and 60"},
        PlayKeysCase{"DelayTooLong", "switch_after = 61\n", 8s, std::nullopt, true, "between 3 and 60"},
        PlayKeysCase{"DelayHuge", "switch_after = 999999999999999\n", 8s, std::nullopt, true, "between 3 and 60"},
        PlayKeysCase{"DelayNotANumber", "switch_after = 5s\n", 8s, std::nullopt, true, "digits"},
        PlayKeysCase{"SwitchYes", "auto_switch = yes\n", 8s, std::nullopt, true,
                     "auto_switch: not a valid switch: on or off"},
        PlayKeysCase{"SwitchUpperCase", "history = OFF\n", 8s, std::nullopt, true, "on or off"},
        PlayKeysCase{"SwitchEmpty", "auto_switch =\n", 8s, std::nullopt, true, "empty"}),
    [](const ::testing::TestParamInfo<PlayKeysCase>& info) { return std::string(info.param.name); });

// The line menu's choice, once made, is the person's latest word; the file's key comes next; unset,
// switching is on exactly when there is a personal list.
TEST(AutoSwitch, TheMenuChoiceThenTheFileThenThePersonalList) {
  // remembered is the menu's saved choice, file the auto_switch key, personalLines whether the
  // personal list has a line, and on the expected result.
  struct Case {
    std::optional<bool> remembered;
    std::optional<bool> file;
    bool personalLines;
    bool on;
  };
  // With nothing remembered and no key, the result follows personalLines (first two rows). A key
  // overrides the list (third and fourth). A remembered choice overrides both the key and the list
  // (last two).
  const Case cases[] = {{std::nullopt, std::nullopt, false, false},
                        {std::nullopt, std::nullopt, true, true},
                        {std::nullopt, true, false, true},
                        {std::nullopt, false, true, false},
                        {false, true, true, false},
                        {true, false, false, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    PlaySettings settings;
    // Only autoSwitch matters here, so every other field keeps its default.
    settings.autoSwitch = cases[i].file;
    EXPECT_EQ(AutoSwitchOn(settings, cases[i].remembered, cases[i].personalLines), cases[i].on) << "case " << i;
  }
}

// --print-config shows the keys; the unset auto_switch as a comment that says what it means, and the
// printed text reads back without a problem.
TEST(AutoSwitch, UnsetIsPrintedWithItsMeaningAndReadsBack) {
  const Configuration configuration = ConfigurationFromText(kBuiltInSettings, "zedade.conf", "history = off\n");
  const std::string printed = PrintedConfiguration(configuration);
  // The trailing space is needed because each printed value is followed on its line by a comment.
  EXPECT_NE(printed.find("\nswitch_after = 8 "), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nhistory = off "), std::string::npos) << printed;
  // An unset key has no value to print, so it appears as a commented-out line, which find locates.
  const size_t at = printed.find("\n# auto_switch = ");
  ASSERT_NE(at, std::string::npos) << printed;
  // Takes the text of that one line, from after its newline up to the next, and checks that its
  // trailing comment states the unset meaning.
  EXPECT_TRUE(printed.substr(at + 1, printed.find('\n', at + 1) - at - 1)
                  .ends_with("# not set: on when the personal line list has a line"))
      << printed;
  // Reading the printed text back shows the commented line stays a comment. auto_switch comes back
  // unset, as its empty value shows, while history keeps off.
  const Configuration reread = ConfigurationFromText(kBuiltInSettings, "again.conf", printed);
  EXPECT_TRUE(reread.problems.empty()) << ProblemMessage(reread.problems.front());
  EXPECT_EQ(reread.value("history"), "off");
  EXPECT_EQ(reread.value("auto_switch"), "");
}

}  // namespace
}  // namespace zedade
