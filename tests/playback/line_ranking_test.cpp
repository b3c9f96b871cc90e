// The order in which a play tries lines: the chosen one, the site's line, lines with video by their
// speed, lines not judged in list order, recent failures last.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "playback/line_ranking.h"

namespace zedade {
namespace {

using namespace std::chrono_literals;

constexpr WallTime kNow = 1'800'000'000;

struct Standing {
  const char* address;
  enum Last { None, Video, NoVideo, CannotOpen } last = None;
  WallTime age = 0;                           // seconds before now
  std::chrono::milliseconds timeToMedia{-1};  // negative: not known
  bool site = false;
};

struct RankCase {
  const char* name;
  std::vector<Standing> lines;
  std::optional<size_t> chosen;
  std::vector<std::string> order;  // addresses
};
void PrintTo(const RankCase& c, std::ostream* out) { *out << c.name; }

std::vector<LineStanding> standings(const std::vector<Standing>& lines) {
  std::vector<LineStanding> out;
  for (const Standing& s : lines) {
    LineStanding standing{s.address, s.site, std::nullopt};
    if (s.last != Standing::None) {
      const LineVerdictKind kind = s.last == Standing::Video     ? LineVerdictKind::Video
                                   : s.last == Standing::NoVideo ? LineVerdictKind::NoVideo
                                                                 : LineVerdictKind::CannotOpen;
      LineRecord record{{kind, kind == LineVerdictKind::CannotOpen ? LoadFailure::Refused : LoadFailure::None, 0},
                        kNow - s.age,
                        std::nullopt};
      if (s.timeToMedia >= 0ms) record.timeToMedia = s.timeToMedia;
      standing.last = record;
    }
    out.push_back(standing);
  }
  return out;
}

class Ranking : public ::testing::TestWithParam<RankCase> {};

TEST_P(Ranking, OrdersTheLinesAPlayTries) {
  const RankCase& c = GetParam();
  const std::vector<LineStanding> lines = standings(c.lines);
  std::vector<std::string> order;
  for (const size_t i : SwitchingOrder(lines, c.chosen, kNow)) order.push_back(lines.at(i).address);
  EXPECT_EQ(order, c.order);
}

using S = Standing;
INSTANTIATE_TEST_SUITE_P(
    Cases, Ranking,
    ::testing::Values(
        RankCase{"NothingKnownKeepsListOrder", {{"a"}, {"b"}, {"c"}}, std::nullopt, {"a", "b", "c"}},
        RankCase{"TheChosenLineFirstWhateverItsStanding",
                 {{"a", S::Video, 10, 900ms}, {"b", S::CannotOpen, 60}, {"c"}},
                 1,
                 {"b", "a", "c"}},
        RankCase{"TheSitesLineBeforeFasterLines",
                 {{"a", S::Video, 10, 500ms}, {"b", S::Video, 10, 4000ms, true}, {"c"}},
                 std::nullopt,
                 {"b", "a", "c"}},
        RankCase{"VideoByTimeToMediaThenUnknownTime",
                 {{"slow", S::Video, 10, 3000ms}, {"untimed", S::Video, 10}, {"fast", S::Video, 10, 1400ms}},
                 std::nullopt,
                 {"fast", "slow", "untimed"}},
        RankCase{"VideoBeforeNotJudged",
                 {{"new1"}, {"seen", S::Video, 86400, 2000ms}, {"new2"}},
                 std::nullopt,
                 {"seen", "new1", "new2"}},
        RankCase{
            "RecentFailuresLastInListOrder",
            {{"refused", S::CannotOpen, 60}, {"new"}, {"silent", S::NoVideo, 3599}, {"plays", S::Video, 60, 2000ms}},
            std::nullopt,
            {"plays", "new", "refused", "silent"}},
        // An hour later a failure is old news: the line is tried as one not yet judged.
        RankCase{"AnOldFailureCountsAsNotJudged",
                 {{"old", S::CannotOpen, 3600}, {"new"}, {"recent", S::NoVideo, 10}},
                 std::nullopt,
                 {"old", "new", "recent"}},
        // The site's line that failed since it played goes last like any recent failure.
        RankCase{"TheSitesLineThatFailedSinceGoesLast",
                 {{"site", S::CannotOpen, 30, -1ms, true}, {"other"}},
                 std::nullopt,
                 {"other", "site"}},
        // The same line in the personal list and among the buttons' own lines is tried once, where
        // it comes first (or where it was chosen).
        RankCase{"ALineListedTwiceIsTriedOnce", {{"a"}, {"b"}, {"a"}}, std::nullopt, {"a", "b"}},
        RankCase{"ChosenFromItsSecondPlace", {{"a"}, {"b"}, {"a"}}, 2, {"a", "b"}},
        RankCase{"AChosenIndexOutsideTheListIsNoChoice", {{"a"}, {"b"}}, 5, {"a", "b"}}),
    [](const ::testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

TEST(SiteOfAPage, IsItsHostWithoutWww) {
  EXPECT_EQ(SiteOf("http://www.Example.COM:8080/v/1.html?x=1"), "example.com");
  EXPECT_EQ(SiteOf("https://user@v.example.com./a"), "v.example.com");
  EXPECT_EQ(SiteOf("http://[::1]:80/a"), "[::1]");
  EXPECT_EQ(SiteOf("https://www./a"), "www");
  EXPECT_EQ(SiteOf("example.com/a"), "");
}

// The standings come from what was remembered: a play of a page of the same site (www. or not)
// puts its line first next time.
TEST(RankingFromMemory, TheLineThatPlayedTheSiteComesFirst) {
  PlayMemory memory;
  const std::vector<std::string> lines = {"http://dead.example/?url=", "http://new.example/?url=",
                                          "http://plays.example/?url=", "http://fast.example/?url="};
  memory.notePlay({kNow - 100, "http://v.site.example/a.html", "", lines[0], false, std::nullopt},
                  {LineVerdictKind::CannotOpen, LoadFailure::Refused, -102});
  memory.notePlay({kNow - 90, "http://www.v.site.example/a.html", "", lines[2], true, 2100ms},
                  {LineVerdictKind::Video, LoadFailure::None, 0});
  memory.noteVerdict(lines[3], {{LineVerdictKind::Video, LoadFailure::None, 0}, kNow - 80, 900ms});

  const auto order = [&](const char* page) {
    std::vector<std::string> out;
    const std::vector<LineStanding> standings = StandingsOf(lines, page, memory);
    for (const size_t i : SwitchingOrder(standings, std::nullopt, kNow)) out.push_back(lines[i]);
    return out;
  };
  EXPECT_EQ(order("https://v.site.example/b.html"), (std::vector{lines[2], lines[3], lines[1], lines[0]}));
  EXPECT_EQ(order("http://other.example/c.html"), (std::vector{lines[3], lines[2], lines[1], lines[0]}));
  memory.notePlay({kNow - 10, "http://v.site.example/c.html", "", lines[2], false, std::nullopt},
                  {LineVerdictKind::NoVideo, LoadFailure::None, 0});
  EXPECT_EQ(order("https://v.site.example/b.html"), (std::vector{lines[3], lines[1], lines[0], lines[2]}))
      << "a site's line that failed since is no longer first";
}

}  // namespace
}  // namespace zedade
