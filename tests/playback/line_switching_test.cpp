// When a line's page counts as playing or failed, and how a play moves along a row of lines: the
// events of each line's page in time order, and the lines tried with their verdicts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "playback/line_switching.h"
#include "playback/switching_text.h"

namespace zedade {
namespace {

using namespace std::chrono_literals;
using Kind = LineSwitching::Step::Kind;

// One thing a page did, or the clock reaching a time.
struct Event {
  enum What { Refused, Status, Blocked, NoHost, Tls, Loaded, Media, Clock } what;
  PlayTime at;
  int code = 0;  // the HTTP status of Status
};

struct Tried {
  size_t line;
  LineVerdict verdict;
  PlayTime started;
  bool operator==(const Tried&) const = default;
};
void PrintTo(const Tried& t, std::ostream* out) {
  *out << "line " << t.line << " " << VerdictText(t.verdict) << " started " << t.started.count();
}

struct SwitchCase {
  const char* name;
  size_t lines;
  std::vector<Event> events;
  std::vector<Tried> tried;
  Kind outcome;
  PlayTime timeToMedia;  // of the line that played
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

LineSwitching::Step feed(LineSwitching& row, const Event& e) {
  switch (e.what) {
    case Event::Refused: return row.loadFailed(LoadFailure::Refused, -102, e.at);
    case Event::Status: return row.loadFailed(LoadFailure::HttpStatus, e.code, e.at);
    case Event::Blocked: return row.loadFailed(LoadFailure::Blocked, -20, e.at);
    case Event::NoHost: return row.loadFailed(LoadFailure::NameNotFound, -105, e.at);
    case Event::Tls: return row.loadFailed(LoadFailure::Tls, -202, e.at);
    case Event::Loaded: return row.pageLoaded(e.at);
    case Event::Media: return row.mediaRequested(e.at);
    case Event::Clock: return row.tick(e.at);
  }
  return {};
}

const LineVerdict kVideo{LineVerdictKind::Video, LoadFailure::None, 0};
const LineVerdict kNoVideo{LineVerdictKind::NoVideo, LoadFailure::None, 0};
LineVerdict cannotOpen(LoadFailure failure, int code) { return {LineVerdictKind::CannotOpen, failure, code}; }

class Switching : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switching, TriesTheLinesInOrderUntilOnePlays) {
  const SwitchCase& c = GetParam();
  LineSwitching row(c.lines, 8s, 0ms);
  LineSwitching::Step step = row.step();
  EXPECT_EQ(step, (LineSwitching::Step{Kind::Wait, 0, 20s})) << "before its load a page has the load limit";
  for (const Event& e : c.events) {
    const size_t before = row.tries().size();
    step = feed(row, e);
    // A line that fails hands over to the next one at that moment, with its own deadline.
    if (step.kind == Kind::NextLine) {
      EXPECT_EQ(row.tries().size(), before + 1);
      EXPECT_EQ(step.line, row.tries().back().line + 1);
      EXPECT_EQ(step.until, e.at + 20s);
    }
  }
  std::vector<Tried> tried;
  for (const LineSwitching::Try& t : row.tries()) tried.push_back({t.line, t.verdict, t.started});
  EXPECT_EQ(tried, c.tried);
  EXPECT_EQ(step.kind, c.outcome);
  EXPECT_EQ(row.finished(), c.outcome == Kind::Played || c.outcome == Kind::AllFailed);
  if (c.outcome == Kind::Played) {
    ASSERT_FALSE(row.tries().empty());
    EXPECT_EQ(row.tries().back().timeToMedia, c.timeToMedia);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Switching,
    ::testing::Values(
        // The row that the checks of a real play go through: three dead lines, then one that plays.
        SwitchCase{"RefusedNotFoundNoMediaThenMediaAtTwoSeconds",
                   4,
                   {{Event::Refused, 100ms},
                    {Event::Status, 300ms, 404},
                    {Event::Loaded, 500ms},
                    {Event::Clock, 8400ms},  // not yet: 8 s after the load is 8.5 s
                    {Event::Clock, 8500ms},
                    {Event::Loaded, 9000ms},
                    {Event::Media, 10500ms}},
                   {{0, cannotOpen(LoadFailure::Refused, -102), 0ms},
                    {1, cannotOpen(LoadFailure::HttpStatus, 404), 100ms},
                    {2, kNoVideo, 300ms},
                    {3, kVideo, 8500ms}},
                   Kind::Played,
                   2000ms},
        SwitchCase{"FirstLinePlaysAtOnce",
                   3,
                   {{Event::Loaded, 400ms}, {Event::Media, 2000ms}},
                   {{0, kVideo, 0ms}},
                   Kind::Played,
                   2000ms},
        // A player may ask for its playlist before the page has finished loading.
        SwitchCase{"MediaBeforeTheLoadPlays", 2, {{Event::Media, 700ms}}, {{0, kVideo, 0ms}}, Kind::Played, 700ms},
        SwitchCase{"MediaJustBeforeTheDeadlinePlays",
                   2,
                   {{Event::Loaded, 1000ms}, {Event::Media, 8999ms}},
                   {{0, kVideo, 0ms}},
                   Kind::Played,
                   8999ms},
        // A media request that arrives after the deadline passed unnoticed is too late: the line failed.
        SwitchCase{"MediaAtTheDeadlineIsTooLate",
                   2,
                   {{Event::Loaded, 1000ms}, {Event::Media, 9000ms}},
                   {{0, kNoVideo, 0ms}},
                   Kind::NextLine,
                   0ms},
        SwitchCase{"BlockedNoHostAndTlsFailAtOnce",
                   3,
                   {{Event::Blocked, 50ms}, {Event::NoHost, 80ms}, {Event::Tls, 90ms}},
                   {{0, cannotOpen(LoadFailure::Blocked, -20), 0ms},
                    {1, cannotOpen(LoadFailure::NameNotFound, -105), 50ms},
                    {2, cannotOpen(LoadFailure::Tls, -202), 80ms}},
                   Kind::AllFailed,
                   0ms},
        SwitchCase{"APageThatNeverLoadsTimesOut",
                   2,
                   {{Event::Clock, 19999ms}, {Event::Clock, 20000ms}},
                   {{0, cannotOpen(LoadFailure::TimedOut, 0), 0ms}},
                   Kind::NextLine,
                   0ms},
        // A second load of the same page (a script navigating) does not restart its wait.
        SwitchCase{"ALaterLoadGivesNoNewWait",
                   1,
                   {{Event::Loaded, 1000ms}, {Event::Loaded, 7000ms}, {Event::Clock, 9000ms}},
                   {{0, kNoVideo, 0ms}},
                   Kind::AllFailed,
                   0ms},
        // A page that opened and then fails a navigation of its main frame cannot open.
        SwitchCase{"AFailureAfterTheLoadFails",
                   2,
                   {{Event::Loaded, 1000ms}, {Event::Status, 3000ms, 500}, {Event::Media, 3500ms}},
                   {{0, cannotOpen(LoadFailure::HttpStatus, 500), 0ms}, {1, kVideo, 3000ms}},
                   Kind::Played,
                   500ms},
        // One line (switching off): its own outcome, and nothing after it.
        SwitchCase{"OneLineThatFails",
                   1,
                   {{Event::Status, 200ms, 403}, {Event::Media, 500ms}},
                   {{0, cannotOpen(LoadFailure::HttpStatus, 403), 0ms}},
                   Kind::AllFailed,
                   0ms},
        // What a page does after its line played changes nothing.
        SwitchCase{"EventsAfterThePlayAreIgnored",
                   2,
                   {{Event::Media, 1000ms}, {Event::Refused, 1100ms}, {Event::Clock, 60s}},
                   {{0, kVideo, 0ms}},
                   Kind::Played,
                   1000ms}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The switching delay is the configured one: 3 s after the load, not the check's 8 s.
TEST(SwitchingDelay, IsCountedFromTheLoad) {
  LineSwitching row(2, 3s, 0ms);
  EXPECT_EQ(row.pageLoaded(5s), (LineSwitching::Step{Kind::Wait, 0, 8s}));
  EXPECT_EQ(row.tick(7999ms).kind, Kind::Wait);
  const LineSwitching::Step next = row.tick(8s);
  EXPECT_EQ(next, (LineSwitching::Step{Kind::NextLine, 1, 28s}));
}

// What the browser says at each step: the failed line with its reason, the next line and its place.
TEST(SwitchingTexts, NameTheFailureTheNextLineAndItsPlace) {
  // Each name stands isolated (U+2068 … U+2069), so it cannot turn the text beside it around.
  const auto isolated = [](const std::string& name) { return "\u2068" + name + "\u2069"; };
  EXPECT_EQ(SwitchingText("快线", cannotOpen(LoadFailure::Refused, -102), "模板线路", 2, 5),
            "线路「" + isolated("快线") + "」打不开（连接被拒绝），换到「" + isolated("模板线路") + "」（2/5）");
  EXPECT_EQ(SwitchingText("A", cannotOpen(LoadFailure::HttpStatus, 404), "B", 3, 3),
            "线路「" + isolated("A") + "」打不开（HTTP 404），换到「" + isolated("B") + "」（3/3）");
  EXPECT_EQ(SwitchingText("A", cannotOpen(LoadFailure::Blocked, -20), "B", 2, 4),
            "线路「" + isolated("A") + "」打不开（已拦截），换到「" + isolated("B") + "」（2/4）");
  EXPECT_EQ(SwitchingText("A", kNoVideo, "B", 4, 4),
            "线路「" + isolated("A") + "」没有视频，换到「" + isolated("B") + "」（4/4）");
  EXPECT_EQ(PlayingText("模板线路"), "正在播放：" + isolated("模板线路"));
  // An override or a new line in a name is shown, not obeyed.
  const std::string spoof = SwitchingText("rtl\u202Eevil\nexe", kNoVideo, "\u2066B", 2, 3);
  for (const char* obeyed : {"\u202E", "\n", "\u2066"}) EXPECT_EQ(spoof.find(obeyed), std::string::npos) << spoof;
  EXPECT_NE(spoof.find("<U+202E>"), std::string::npos) << spoof;
  EXPECT_EQ(PlayingText("a\u202Eb").find("\u202E"), std::string::npos);
  EXPECT_EQ(VerdictText(cannotOpen(LoadFailure::Refused, -102)), "打不开：连接被拒绝")
      << "the check's words are the same";
}

TEST(SwitchingTexts, TimeToMediaInTenthsOfASecond) {
  EXPECT_EQ(MediaTimeText(1400ms), "1.4 秒");
  EXPECT_EQ(MediaTimeText(1449ms), "1.4 秒");
  EXPECT_EQ(MediaTimeText(1450ms), "1.5 秒");
  EXPECT_EQ(MediaTimeText(9960ms), "10.0 秒");
  EXPECT_EQ(MediaTimeText(30ms), "0.0 秒");
  EXPECT_EQ(MediaTimeText(-5ms), "0.0 秒");
}

}  // namespace
}  // namespace zedade
