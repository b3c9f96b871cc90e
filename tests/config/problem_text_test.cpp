// The problems of the user's files as a window shows them: every reason the readers and the checks
// give has a Chinese wording (none falls to the catch-all), and a listed problem keeps its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocked_hosts.h"
#include "config/build_config.h"
#include "config/line_address.h"
#include "config/lines_file.h"
#include "config/problem_text.h"
#include "config/user_config.h"

namespace zedade {
namespace {

// The wording ShownReason gives a reason it has no entry for. Any reason shown this way has fallen
// to the catch-all.
const std::string kCatchAll = ShownReason("no reason of this kind is ever given");

// Whether `text` holds a word of two or more ASCII letters, besides what a person types as it is
// (a scheme, the page address's stand-in, a switch's values) and the names of formats.
bool holdsEnglishWord(std::string text) {
  // Each of these is erased from the copy wherever it occurs before the check, so "on 或 off" or
  // "IPv6" does not count as an English word.
  for (const std::string_view typed : {"https://", "http://", "{url}", "?url=", "xn--", "on 或 off", "IPv6", "base64",
                                       "minisign", ".pub", "UTF-8", "MiB"}) {
    for (size_t at; (at = text.find(typed)) != std::string::npos;) text.erase(at, typed.size());
  }
  // Counts consecutive ASCII letters. Any other byte, including each byte of a Chinese character,
  // resets the run. For example, "端口不是数字" never lifts it above zero, while "no 主机" reaches two on
  // "no" and returns true.
  int run = 0;
  for (const char c : text) {
    run = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? run + 1 : 0;
    if (run >= 2) return true;
  }
  return false;
}

// Keeps only each problem's reason string and drops file, line and key, since only the reason is
// worded.
std::vector<std::string> reasonsOf(const std::vector<ConfigProblem>& problems) {
  std::vector<std::string> reasons;
  for (const ConfigProblem& problem : problems) reasons.push_back(problem.reason);
  return reasons;
}

TEST(ShownProblems, EveryReasonTheReadersGiveHasAChineseWording) {
  // Each line of this text is made to fail a different check: a section header, a line without
  // "=", an unknown key, a repeated key, and bad hosts, addresses, programs, numbers and keys.
  std::vector<std::string> reasons = reasonsOf(
      ConfigurationFromText(kBuiltInSettings, "/c/zedade.conf",
                            "[section]\n"
                            "just words\n"
                            "no_such_key = 1\n"
                            "contact_number = 1\ncontact_number = 2\n"
                            "service_host = http://127.0.0.1:1/\n"
                            "service_host = 127.0.0.1:99999\n"
                            "announcement_url = ftp://127.0.0.1/a.html\n"
                            "announcement_url = https://a..b/\n"
                            "player = \"/opt/My Player/player\n"
                            "player = -x\n"
                            "contact_number = x\n"
                            "update_public_key = A\n")
          .problems);
  // The personal line reader and the blocked host reader get the same treatment. Each line of
  // their text breaks a different rule, and their reasons join the list.
  for (const std::vector<ConfigProblem>& more :
       {LinesFromText("lines.conf", "=https://a.example/?url=\n"
                                    "no equals sign\n"
                                    "\xff = https://x.example/?url=\n"
                                    "a = https://a.example/?url=\na = https://b.example/?url=\n"
                                    "#b\n"
                                    "c = https://c.example/\n"
                                    "d = https://d.example/{url}/{url}\n"
                                    "e = https://{url}/\n"
                                    "f = https://f.example/?url=#x\n")
            .problems,
        BlockedHostsFromText("blocked-hosts.conf", "https://a.example/\na.example:80\na b.example\na..example\n")
            .problems}) {
    for (std::string& reason : reasonsOf(more)) reasons.push_back(std::move(reason));
  }
  // Only names that ProblemWithLineName refuses add a reason; a name it accepts adds nothing.
  for (const std::string_view name : {"", "a=b", "#a", "a\tb"}) {
    if (auto problem = ProblemWithLineName(name)) reasons.push_back(*problem);
  }
  // Guards against the readers reporting far fewer problems than intended, which would let the
  // loop below pass on a short list.
  ASSERT_GE(reasons.size(), 20u);
  for (const std::string& reason : reasons) {
    const std::string shown = ShownReason(reason);
    EXPECT_NE(shown, kCatchAll) << reason;
    // Two or more ASCII letters left after the allowed tokens are removed mean English text came
    // through unworded.
    EXPECT_FALSE(holdsEnglishWord(shown)) << reason << " → " << shown;
  }
}

TEST(ShownProblems, PartsOfAReasonAreKeptOrWordedInTurn) {
  const struct {
    std::string reason;
    std::string shown;
  } cases[] = {
      {"the number is not between 1 and 30", "数字不在 1 到 30 之间"},
      {"given again (first on line 4); this line is ignored", "重复设置（第一次在第 4 行），这一行不采用"},
      {"in the address's host: the port is not a number", "地址的主机：端口不是数字"},
      {"not a valid url: in the address's host: the host name is empty", "值无效：地址的主机：主机名为空"},
      {"not a valid address: the address has no host; the line is skipped", "地址无效：地址中没有主机，这一行跳过"},
      {"the file cannot be read (not a regular file); no host of it is blocked", "无法读取文件（不是普通文件），其中的主机都不拦截"},
      {"larger than 32 MiB, ignored; no personal line is used", "文件超过 32 MiB，不读取，不使用其中的个人线路"},
  };
  // A reason is built from parts joined by ": " and "; ". The wording translates each part in the
  // same order and carries numbers such as 4 or 32 over unchanged.
  for (const auto& c : cases) EXPECT_EQ(ShownReason(c.reason), c.shown) << c.reason;
}

TEST(ShownProblems, AListNamesTheFileLineAndKeyAndCountsTheRest) {
  // The last argument is the count of problems not in the list, which becomes a closing line of
  // its own.
  const std::vector<std::string> lines = ShownProblems(
      "/c/zedade.conf", {{"/c/zedade.conf", 3, "service_host", "the port is not a number"},
                         {"/c/zedade.conf", 0, "", "not a regular file"},
                         {"/c/zedade.conf", 9, std::string(300, 'x'), "unknown key"}},
      7);
  // Three problem lines and the count line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "/c/zedade.conf 第 3 行 service_host：端口不是数字");
  EXPECT_EQ(lines[1], "/c/zedade.conf：不是普通文件");
  // A key longer than kMaxShownKeyBytes is cut to that many bytes and marked with "…".
  EXPECT_EQ(lines[2], "/c/zedade.conf 第 9 行 " + std::string(kMaxShownKeyBytes, 'x') + "…：没有这个键");
  EXPECT_EQ(lines[3], "/c/zedade.conf：还有 7 个问题");
}

}  // namespace
}  // namespace zedade
