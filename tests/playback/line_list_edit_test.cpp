// The rules for changing the personal list: each change gives the new list or a reason in the
// window's words, and a refused change leaves the list as it was.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "playback/line_list_edit.h"

namespace zedade {
namespace {

// kA ends in a query and kB holds the {url} placeholder, the two address forms the cases accept.
// kC differs from kA only in its host and is the address given to lines being added or changed.
constexpr char kA[] = "https://a.example.org/?v=";
constexpr char kB[] = "https://b.example.org/{url}";
constexpr char kC[] = "https://c.example.org/?v=";
// Names a line may never take: AddLine refuses them, and ImportLines skips them as if a line
// already had them.
const std::vector<std::string> kButtons = {"万能解析", "备用解析"};

// A and B as read from a file (entries 0 and 1).
std::vector<Line> twoLines() { return {{"A", kA, 0}, {"B", kB, 1}}; }

// One change and everything it must give: the whole list afterwards and the exact reason text.
struct EditCase {
  const char* name;
  // A function, so each change is made inside the test body when the case runs, not while the
  // suite is being built.
  LinesEdit (*edit)();
  std::vector<Line> lines;  // the list after the change (the list as it was when refused)
  const char* problem = "";  // the reason, whole; empty: none
};
// gtest prints a parameter through PrintTo when a case fails, so failures show only the case's
// name and not its lists.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class LinesEditTest : public testing::TestWithParam<EditCase> {};

// Both checks hold in every case. An accepted change must give no reason: value_or turns an absent
// problem into "" to match the empty `problem`. A refused change must give the list unchanged
// together with the exact text.
TEST_P(LinesEditTest, GivesTheNewListOrWhyNot) {
  const EditCase& c = GetParam();
  const LinesEdit edit = c.edit();
  EXPECT_EQ(edit.lines, c.lines);
  EXPECT_EQ(edit.problem.value_or(""), c.problem);
}

// The last argument turns each case's name into the test's name, so every name keeps to letters
// only.
INSTANTIATE_TEST_SUITE_P(
    Changes, LinesEditTest,
    testing::Values(
        EditCase{"AddGoesToTheEndWithoutAnEntry", [] { return AddLine(twoLines(), {"C", kC, 7}, kButtons); },
                 {{"A", kA, 0}, {"B", kB, 1}, {"C", kC, std::nullopt}}},
        EditCase{"AddRefusesATakenName", [] { return AddLine(twoLines(), {"B", kC, {}}, kButtons); }, twoLines(),
                 "已有同名的线路"},
        EditCase{"AddRefusesAButtonsName", [] { return AddLine(twoLines(), {"备用解析", kC, {}}, kButtons); },
                 twoLines(), "这是一个播放按钮的名称，请换一个"},
        EditCase{"AddRefusesAnEmptyNameInChinese", [] { return AddLine(twoLines(), {"", kC, {}}, kButtons); },
                 twoLines(), "名称为空"},
        EditCase{"AddRefusesAnAddressWithoutQueryOrPlaceholder",
                 [] { return AddLine(twoLines(), {"C", "https://c.example.org/", {}}, kButtons); }, twoLines(),
                 "地址：地址中没有放网页地址的查询部分（以 ?url= 之类结尾，或在网页地址的位置写 {url}）"},
        EditCase{"EditKeepsTheEntrySoTheFileKeepsItsText",
                 [] { return EditLine(twoLines(), 1, {"B2", kC, std::nullopt}, kButtons); },
                 {{"A", kA, 0}, {"B2", kC, 1}}},
        EditCase{"EditMayKeepItsOwnName", [] { return EditLine(twoLines(), 0, {"A", kC, {}}, kButtons); },
                 {{"A", kC, 0}, {"B", kB, 1}}},
        EditCase{"EditRefusesAnotherLinesName", [] { return EditLine(twoLines(), 0, {"B", kA, {}}, kButtons); },
                 twoLines(), "已有同名的线路"},
        EditCase{"EditOfNoSuchLine", [] { return EditLine(twoLines(), 2, {"C", kC, {}}, kButtons); }, twoLines(),
                 "没有这条线路"},
        EditCase{"Remove", [] { return RemoveLine(twoLines(), 0); }, {{"B", kB, 1}}},
        EditCase{"RemoveOfNoSuchLine", [] { return RemoveLine(twoLines(), -1); }, twoLines(), "没有这条线路"},
        EditCase{"MoveDown", [] { return MoveLine(twoLines(), 0, 1); }, {{"B", kB, 1}, {"A", kA, 0}}},
        EditCase{"MoveUp", [] { return MoveLine(twoLines(), 1, -1); }, {{"B", kB, 1}, {"A", kA, 0}}},
        EditCase{"MoveUpAtTheTopStays", [] { return MoveLine(twoLines(), 0, -1); }, twoLines()},
        EditCase{"MoveDownAtTheEndStays", [] { return MoveLine(twoLines(), 1, 1); }, twoLines()},
        EditCase{"MoveOfNoSuchLine", [] { return MoveLine(twoLines(), 5, -1); }, twoLines(), "没有这条线路"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// B is skipped because a line already has that name, and 万能解析 is skipped because a button has it.
// Both count in sameName. N and M are appended in the file's order and lose their file entries (3
// and 1 become none), as AddLine does.
TEST(LinesImport, AddsOnlyNewNamesInTheFilesOrder) {
  const std::vector<Line> file = {{"B", kC, 0}, {"N", kC, 1}, {"万能解析", kC, 2}, {"M", kA, 3}};
  const LinesImport import = ImportLines(twoLines(), file, kButtons);
  EXPECT_EQ(import.lines, (std::vector<Line>{{"A", kA, 0}, {"B", kB, 1}, {"N", kC, {}}, {"M", kA, {}}}));
  EXPECT_EQ(import.added, 2);
  EXPECT_EQ(import.sameName, 2) << "a line's name and a button's are both in use";
  // The report gives the added count, then the skipped count only when it is nonzero, then each
  // problem passed in, one per line. With nothing imported it is the bare count.
  EXPECT_EQ(ImportReport(import, {"other.conf:3: 坏"}), "导入 2 条线路；2 条名称已有，未导入\nother.conf:3: 坏");
  EXPECT_EQ(ImportReport(ImportLines({}, {}, kButtons), {}), "导入 0 条线路");
}

// Each line is written as "name = address" after one heading line. The entries the lines were read
// with play no part.
TEST(LinesExport, WritesEveryLineAfreshUnderAHeading) {
  EXPECT_EQ(LinesExportText(twoLines()), "# Zedade 线路\nA = " + std::string(kA) + "\nB = " + kB + "\n");
}

// Given an index, NamesOf leaves that line's own name out, which is how EditMayKeepItsOwnName can
// keep "A". Without an index it lists every name in order.
TEST(NewLine, TheNamesTakenLeaveOutTheLineEdited) {
  EXPECT_EQ(NamesOf(twoLines(), 0), std::vector<std::string>{"B"});
  EXPECT_EQ(NamesOf(twoLines()), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace zedade
