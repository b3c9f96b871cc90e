// What the line menu lists: the button's own line, then the ranking a press would follow with each
// line's time to media or its recent failure, at most twenty lines, names that cannot reach the
// text beside them, and the pages of 最近播放.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/shown_name.h"
#include "playback/line_menu_rows.h"
#include "playback/line_ranking.h"

namespace zedade {
namespace {

using namespace std::chrono_literals;

// Every remembered time is kNow minus an age, and RankedMenuLines is given kNow, so the cases
// never depend on the clock.
constexpr WallTime kNow = 1'800'000'000;
const std::string kPage = "http://v.example/show/1.html";

const LineVerdict kVideo{LineVerdictKind::Video};
const LineVerdict kRefused{LineVerdictKind::CannotOpen, LoadFailure::Refused};
const LineVerdict kNoVideo{LineVerdictKind::NoVideo};

Line line(const char* name, const char* host) { return {name, std::string("http://") + host + "/?u=", std::nullopt}; }

const std::vector<Line> kPersonal = {line("快线", "fast.example"), line("慢线", "slow.example"),
                                     line("坏线", "dead.example")};
const std::vector<Line> kSubscribed = {line("订阅一", "sub.example")};
// kButtons[0] is the own line in MenuRanking. The other three buttons follow the personal and
// subscribed lines when nothing is remembered.
const std::vector<Line> kButtons = {line("万能解析", "uni.example"), line("备用解析", "backup.example"),
                                    line("暂时停用", "spare.example"), line("全网解析", "full.example")};

// The personal list is held by pointer, so the caller's vector must outlive the returned
// MenuLines. There is one subscribed group, 公共线路.
MenuLines menuLines(const std::vector<Line>& personal) {
  return {&personal, {{"公共线路", &kSubscribed}}, kButtons};
}

// The expected row text: the shown name, two spaces, the host in brackets, then an optional mark
// such as "1.4 秒" or 最近失败 after two more spaces.
std::string row(const char* name, const char* host, const std::string& mark = {}) {
  return ShownName(name) + "  (" + host + ")" + (mark.empty() ? "" : "  " + mark);
}

std::vector<std::string> texts(const LineMenuRows& rows) {
  std::vector<std::string> out;
  for (const LineMenuRow& r : rows.rows) out.push_back(r.text);
  return out;
}

// A memory: verdicts of lines (by host), given `age` seconds ago; a play of the page's site.
struct Remembered {
  const char* host;
  LineVerdict verdict;
  // Seconds before kNow. 600 is ten minutes old, and 3599 and 3601 fall on either side of the hour
  // the cases test.
  WallTime age;
  // -1 means no time was recorded. The test then passes an empty optional, and the row shows no
  // time.
  std::chrono::milliseconds timeToMedia{-1};
  // When set, the memory is noted as a play of another page of the site, not as a bare verdict.
  bool playedThisSite = false;
};

struct MenuCase {
  const char* name;
  std::vector<Remembered> memory;
  std::vector<std::string> rows;
};
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class MenuRanking : public ::testing::TestWithParam<MenuCase> {};

// Every case also holds that only rows[0] is the own line and that `more` is false: with eight
// lines, the list stays under the limit.
TEST_P(MenuRanking, ListsTheOwnLineThenTheRankingWithItsMarks) {
  const MenuCase& c = GetParam();
  PlayMemory memory;
  for (const Remembered& r : c.memory) {
    const std::string address = std::string("http://") + r.host + "/?u=";
    std::optional<std::chrono::milliseconds> time;
    if (r.timeToMedia >= 0ms) time = r.timeToMedia;
    // notePlay and noteVerdict give std::nullopt on success; any other result ends the case before
    // the ranking is checked.
    if (r.playedThisSite) {
      ASSERT_EQ(memory.notePlay({kNow - r.age, "http://www.v.example/other", "", address, true, time}, r.verdict),
                std::nullopt);
    } else {
      ASSERT_EQ(memory.noteVerdict(address, {r.verdict, kNow - r.age, time}), std::nullopt);
    }
  }
  const LineMenuRows rows = RankedMenuLines(kButtons[0], menuLines(kPersonal), kPage, memory, kNow);
  EXPECT_EQ(texts(rows), c.rows);
  EXPECT_FALSE(rows.more);
  ASSERT_FALSE(rows.rows.empty());
  EXPECT_TRUE(rows.rows[0].own);
  for (size_t i = 1; i < rows.rows.size(); ++i) EXPECT_FALSE(rows.rows[i].own) << i;
}

// A subscribed line's row starts with its group's shown name and a full-width colon.
const std::string kSub = ShownName("公共线路") + "：";

// In the second case the subscribed line (300 ms) and 慢线 (1449 ms, shown as 1.4 秒) go first, then
// the unremembered lines in list order. Failures from 600 s and 3599 s ago come last and are
// marked. In the last case a failure 3601 s old is neither marked nor moved down. 备用解析's verdict,
// 9000 s old and with no time, still puts it ahead of the unremembered lines.
INSTANTIATE_TEST_SUITE_P(
    Memories, MenuRanking,
    ::testing::Values(
        MenuCase{"NothingRemembered: personal, subscribed, then the other buttons, in list order",
                 {},
                 {row("万能解析", "uni.example"), row("快线", "fast.example"), row("慢线", "slow.example"),
                  row("坏线", "dead.example"), kSub + row("订阅一", "sub.example"), row("备用解析", "backup.example"),
                  row("暂时停用", "spare.example"), row("全网解析", "full.example")}},
        MenuCase{"FastestFirstWithTheirTimesAndARecentFailureLastAndMarked",
                 {{"slow.example", kVideo, 60, 1449ms},
                  {"sub.example", kVideo, 60, 300ms},
                  {"dead.example", kRefused, 600},
                  {"spare.example", kNoVideo, 3599}},
                 {row("万能解析", "uni.example"), kSub + row("订阅一", "sub.example", "0.3 秒"),
                  row("慢线", "slow.example", "1.4 秒"), row("快线", "fast.example"), row("备用解析", "backup.example"),
                  row("全网解析", "full.example"), row("坏线", "dead.example", "最近失败"),
                  row("暂时停用", "spare.example", "最近失败")}},
        MenuCase{"TheLineThatLastPlayedTheSiteComesBeforeFasterOnes",
                 {{"fast.example", kVideo, 60, 200ms}, {"dead.example", kVideo, 30, 2000ms, true}},
                 {row("万能解析", "uni.example"), row("坏线", "dead.example", "2.0 秒"),
                  row("快线", "fast.example", "0.2 秒"), row("慢线", "slow.example"),
                  kSub + row("订阅一", "sub.example"), row("备用解析", "backup.example"),
                  row("暂时停用", "spare.example"), row("全网解析", "full.example")}},
        MenuCase{"TheOwnLineStaysFirstWhenItFailedAnOldFailureIsNotMarked",
                 {{"uni.example", kRefused, 10}, {"fast.example", kNoVideo, 3601}, {"backup.example", kVideo, 9000}},
                 {row("万能解析", "uni.example", "最近失败"), row("备用解析", "backup.example"),
                  row("快线", "fast.example"), row("慢线", "slow.example"), row("坏线", "dead.example"),
                  kSub + row("订阅一", "sub.example"), row("暂时停用", "spare.example"),
                  row("全网解析", "full.example")}}),
    [](const auto& info) {
      // A case name's text after the colon contains spaces, so only the part before it becomes the
      // test's name.
      std::string name = info.param.name;
      return name.substr(0, name.find(':'));
    });

// The counts: 15 personal lines plus the subscribed line, the three other buttons and the own line
// make exactly 20, so `more` is false. At 16 or more the rows are cut to 20 with `more` set. With
// none there are 5 rows: own, subscribed, three buttons.
TEST(MenuBound, AtMostTwentyLinesTheOwnFirstThenTheBestRanked) {
  struct Case {
    size_t personal;
    size_t rows;
    bool more;
  };
  // Besides the personal lines: one subscribed line and the three other buttons' lines.
  for (const Case& c : {Case{15, 20, false}, Case{16, 20, true}, Case{100, 20, true}, Case{0, 5, false}}) {
    std::vector<Line> personal;
    for (size_t i = 0; i < c.personal; ++i) {
      personal.push_back({"线路" + std::to_string(i), "http://l" + std::to_string(i) + ".example/?u=", std::nullopt});
    }
    PlayMemory memory;
    // The last personal line is the fastest: it comes right after the own line.
    if (c.personal > 0) {
      ASSERT_EQ(memory.noteVerdict(personal.back().address, {kVideo, kNow - 5, 900ms}), std::nullopt);
    }
    // The own line here is kButtons[2], third in the buttons' list, yet it must still come first.
    const LineMenuRows rows = RankedMenuLines(kButtons[2], menuLines(personal), kPage, memory, kNow);
    ASSERT_EQ(rows.rows.size(), c.rows) << c.personal;
    EXPECT_EQ(rows.more, c.more) << c.personal;
    EXPECT_EQ(rows.rows[0].address, kButtons[2].address);
    EXPECT_TRUE(rows.rows[0].own);
    if (c.personal > 0) {
      EXPECT_EQ(rows.rows[1].address, personal.back().address) << c.personal;
      // Only the last personal line is remembered, so the first personal line keeps list order
      // right after it.
      EXPECT_EQ(rows.rows[2].address, personal.front().address) << c.personal;
    }
  }
}

// A fixed seed makes the run repeat. 400 lines over 300 hosts give repeated addresses. Verdicts go
// to hosts spaced one to three apart, about a quarter of them without a time, with ages up to 7199
// s on both sides of the hour. One play puts h17 on this page's site.
TEST(MenuBound, TheMenuIsTheHeadOfTheOrderAPressFollows) {
  // Lines listed more than once, every standing, in a mixed order: the menu's lines after the own
  // one are SwitchingOrder's first ones.
  std::mt19937 draw(7);
  std::vector<Line> personal;
  for (int i = 0; i < 400; ++i) {
    const int host = static_cast<int>(draw() % 300);
    personal.push_back({"线路" + std::to_string(i), "http://h" + std::to_string(host) + ".example/?u=", std::nullopt});
  }
  PlayMemory memory;
  for (int host = 0; host < 300; host += 1 + static_cast<int>(draw() % 3)) {
    const std::string address = "http://h" + std::to_string(host) + ".example/?u=";
    const LineVerdict verdict = std::array{kVideo, kRefused, kNoVideo}[draw() % 3];
    std::optional<std::chrono::milliseconds> time;
    if (draw() % 4 != 0) time = std::chrono::milliseconds(draw() % 5000);
    ASSERT_EQ(memory.noteVerdict(address, {verdict, kNow - static_cast<WallTime>(draw() % 7200), time}), std::nullopt);
  }
  ASSERT_EQ(memory.notePlay({kNow - 5, "http://v.example/9", "", "http://h17.example/?u=", true, 800ms}, kVideo),
            std::nullopt);
  const MenuLines lines = menuLines(personal);

  for (const size_t most : {size_t{5}, size_t{20}, size_t{60}}) {
    std::vector<std::string> addresses;
    for (const Line& l : personal) addresses.push_back(l.address);
    for (const Line& l : kSubscribed) addresses.push_back(l.address);
    for (const Line& l : kButtons) addresses.push_back(l.address);
    // The addresses end with the four buttons, so size - 3 is the second button, 备用解析, which
    // matches kButtons[1] passed below.
    const size_t own = addresses.size() - 3;  // 备用解析
    std::vector<std::string> expected;
    // The whole shown list, own row included, must equal the first `most` indexes of
    // SwitchingOrder, so the menu never ranks differently from a press.
    for (const size_t i : SwitchingOrder(StandingsOf(addresses, kPage, memory), own, kNow)) {
      if (expected.size() < most) expected.push_back(addresses[i]);
    }
    std::vector<std::string> shown;
    const LineMenuRows rows = RankedMenuLines(kButtons[1], lines, kPage, memory, kNow, most);
    for (const LineMenuRow& r : rows.rows) shown.push_back(r.address);
    EXPECT_EQ(shown, expected) << most;
    // All 405 addresses exceed each limit tried, so `more` is always set.
    EXPECT_TRUE(rows.more) << most;
  }
}

// 我的万能 has the own line's address. It is dropped, and the line appears once, under the button's
// name: own, 快线, subscribed, three buttons, 6 rows.
TEST(MenuBound, AnOwnLineAlsoListedElsewhereIsShownOnce) {
  const std::vector<Line> personal = {line("我的万能", "uni.example"), line("快线", "fast.example")};
  const LineMenuRows rows = RankedMenuLines(kButtons[0], menuLines(personal), kPage, PlayMemory(), kNow);
  ASSERT_EQ(rows.rows.size(), 6u);
  EXPECT_EQ(rows.rows[0].text, row("万能解析", "uni.example"));
  EXPECT_EQ(rows.rows[1].text, row("快线", "fast.example"));
}

// Each name is given as the only line, with no subscribed lines or buttons besides the own one, so
// rows[1] is that name's row.
TEST(MenuNames, AreShownIsolatedAndCannotTurnTheHostAround) {
  struct Case {
    const char* what;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"right-to-left override", "rtl\u202Eevil.exe"},
      {"isolates", "a\u2066b\u2067c\u2068d\u2069e"},
      {"marks", "x\u200Ey\u200Fz"},
      {"new line", "two\nlines"},
      {"NUL", std::string("nul\0here", 8)},
      {"ten thousand characters", std::string(10000, 'w')},
      {"ten thousand overrides", [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "\u202E";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    const std::vector<Line> personal = {{c.name, "http://evil.example:8080/?u=", std::nullopt}};
    const LineMenuRows rows = RankedMenuLines(kButtons[0], {&personal, {}, {}}, kPage, PlayMemory(), kNow);
    ASSERT_EQ(rows.rows.size(), 2u) << c.what;
    const std::string& text = rows.rows[1].text;
    // U+2068 and U+2069 are each 3 bytes in UTF-8, which is why the text's first 3 bytes are
    // compared and why 3 is cut from both ends below.
    const std::string isolateEnd = "\u2069  (evil.example:8080)";
    ASSERT_GE(text.size(), isolateEnd.size()) << c.what;
    EXPECT_EQ(text.substr(0, 3), "\u2068") << c.what;
    EXPECT_EQ(text.substr(text.size() - isolateEnd.size()), isolateEnd) << c.what;
    // Between the isolate's ends, nothing is obeyed: no control, mark, override or isolate.
    const std::string inner = text.substr(3, text.size() - 3 - isolateEnd.size());
    for (const char* hidden : {"\u202E", "\u2066", "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\n"}) {
      EXPECT_EQ(inner.find(hidden), std::string::npos) << c.what;
    }
    EXPECT_EQ(inner.find('\0'), std::string::npos) << c.what;
    // Ten thousand characters, or ten thousand overrides, must come out at most 200 bytes between
    // the isolates.
    EXPECT_LE(inner.size(), 200u) << c.what << ": no wider than a screen";
    // For short names the whole row must be ShownName's output, so the menu and ShownName cannot
    // drift apart.
    if (c.name.size() < 40) {
      EXPECT_EQ(text, ShownName(c.name) + "  (evil.example:8080)") << c.what;
    }
  }
}

// Page 2 was played through b and then failed through c, so its entry plays through b, the line
// that last played it. Entries are newest first. A page with no title is shown by its address, and
// a title goes through ShownName too.
TEST(RecentMenu, ShowsTitlesElseAddressesAndPlaysThroughTheLineThatPlayed) {
  PlayMemory memory;
  ASSERT_EQ(memory.notePlay({kNow - 30, "http://v.example/1", "第一集\u202E", "http://a.example/?u=", true, 1s}, kVideo),
            std::nullopt);
  ASSERT_EQ(memory.notePlay({kNow - 20, "http://v.example/2", "", "http://b.example/?u=", true, 1s}, kVideo),
            std::nullopt);
  ASSERT_EQ(memory.notePlay({kNow - 10, "http://v.example/2", "", "http://c.example/?u=", false, {}}, kRefused),
            std::nullopt);
  const std::vector<RecentMenuEntry> entries = RecentMenuEntries(memory);
  EXPECT_EQ(entries, (std::vector<RecentMenuEntry>{
                         {ShownName("http://v.example/2"), "http://v.example/2", "http://b.example/?u="},
                         {ShownName("第一集\u202E"), "http://v.example/1", "http://a.example/?u="},
                     }));

  // Fifteen plays, each a second newer than the last. Only the newest ten are kept, newest first:
  // 14 down to 5.
  PlayMemory many;
  for (int i = 0; i < 15; ++i) {
    many.notePlay({kNow - 100 + i, "http://v.example/" + std::to_string(i), "", "http://a.example/?u=", true, 1s},
                  kVideo);
  }
  const std::vector<RecentMenuEntry> last = RecentMenuEntries(many);
  ASSERT_EQ(last.size(), 10u);
  EXPECT_EQ(last.front().page, "http://v.example/14");
  EXPECT_EQ(last.back().page, "http://v.example/5");
}

// The limit counts code points, not bytes. 一二三四五 is 15 bytes yet fits a limit of 5. Six characters
// become four plus the ellipsis, and a limit of 1 leaves the ellipsis alone.
TEST(CutForMenu, KeepsWholeCodePoints) {
  EXPECT_EQ(CutForMenu("短", 3), "短");
  EXPECT_EQ(CutForMenu("一二三四五", 5), "一二三四五");
  EXPECT_EQ(CutForMenu("一二三四五六", 5), "一二三四…");
  EXPECT_EQ(CutForMenu("abcdef", 1), "…");
}

}  // namespace
}  // namespace zedade
