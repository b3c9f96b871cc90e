// The rules for changing the personal list: each change gives the new list or a reason, and a
// refused change leaves the list as it was.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "playback/line_list_edit.h"

namespace zedade {
namespace {

constexpr char kA[] = "https://a.example.org/?v=";
constexpr char kB[] = "https://b.example.org/{url}";
constexpr char kC[] = "https://c.example.org/?v=";

// A and B as read from a file (entries 0 and 1).
std::vector<Line> twoLines() { return {{"A", kA, 0}, {"B", kB, 1}}; }

struct EditCase {
  const char* name;
  LinesEdit (*edit)();
  std::vector<Line> lines;     // the list after the change (the list as it was when refused)
  const char* problem = "";    // a part of the reason; empty: no reason
};
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class LinesEditTest : public testing::TestWithParam<EditCase> {};

TEST_P(LinesEditTest, GivesTheNewListOrWhyNot) {
  const EditCase& c = GetParam();
  const LinesEdit edit = c.edit();
  EXPECT_EQ(edit.lines, c.lines);
  if (*c.problem == '\0') {
    EXPECT_FALSE(edit.problem) << *edit.problem;
  } else {
    ASSERT_TRUE(edit.problem);
    EXPECT_NE(edit.problem->find(c.problem), std::string::npos) << *edit.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LinesEditTest,
    testing::Values(
        EditCase{"AddGoesToTheEndWithoutAnEntry", [] { return AddLine(twoLines(), {"C", kC, 7}); },
                 {{"A", kA, 0}, {"B", kB, 1}, {"C", kC, std::nullopt}}},
        EditCase{"AddRefusesATakenName", [] { return AddLine(twoLines(), {"B", kC, {}}); }, twoLines(), "同名"},
        EditCase{"AddRefusesAnEmptyName", [] { return AddLine(twoLines(), {"", kC, {}}); }, twoLines(), "name"},
        EditCase{"AddRefusesAnAddressWithoutQueryOrPlaceholder",
                 [] { return AddLine(twoLines(), {"C", "https://c.example.org/", {}}); }, twoLines(), "地址："},
        EditCase{"EditKeepsTheEntrySoTheFileKeepsItsText",
                 [] { return EditLine(twoLines(), 1, {"B2", kC, std::nullopt}); }, {{"A", kA, 0}, {"B2", kC, 1}}},
        EditCase{"EditMayKeepItsOwnName", [] { return EditLine(twoLines(), 0, {"A", kC, {}}); },
                 {{"A", kC, 0}, {"B", kB, 1}}},
        EditCase{"EditRefusesAnotherLinesName", [] { return EditLine(twoLines(), 0, {"B", kA, {}}); }, twoLines(),
                 "同名"},
        EditCase{"EditOfNoSuchLine", [] { return EditLine(twoLines(), 2, {"C", kC, {}}); }, twoLines(), "没有这条线路"},
        EditCase{"Remove", [] { return RemoveLine(twoLines(), 0); }, {{"B", kB, 1}}},
        EditCase{"RemoveOfNoSuchLine", [] { return RemoveLine(twoLines(), -1); }, twoLines(), "没有这条线路"},
        EditCase{"MoveDown", [] { return MoveLine(twoLines(), 0, 1); }, {{"B", kB, 1}, {"A", kA, 0}}},
        EditCase{"MoveUp", [] { return MoveLine(twoLines(), 1, -1); }, {{"B", kB, 1}, {"A", kA, 0}}},
        EditCase{"MoveUpAtTheTopStays", [] { return MoveLine(twoLines(), 0, -1); }, twoLines()},
        EditCase{"MoveDownAtTheEndStays", [] { return MoveLine(twoLines(), 1, 1); }, twoLines()},
        EditCase{"MoveOfNoSuchLine", [] { return MoveLine(twoLines(), 5, -1); }, twoLines(), "没有这条线路"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(LinesImport, AddsOnlyNewNamesInTheFilesOrder) {
  const std::vector<Line> file = {{"B", kC, 0}, {"N", kC, 1}, {"M", kA, 2}};
  const LinesImport import = ImportLines(twoLines(), file);
  EXPECT_EQ(import.lines, (std::vector<Line>{{"A", kA, 0}, {"B", kB, 1}, {"N", kC, {}}, {"M", kA, {}}}));
  EXPECT_EQ(import.added, 2);
  EXPECT_EQ(import.sameName, 1);
  EXPECT_EQ(ImportReport(import, {"other.conf:3: bad"}), "导入 2 条线路；1 条名称已有，未导入\nother.conf:3: bad");
  EXPECT_EQ(ImportReport(ImportLines({}, {}), {}), "导入 0 条线路");
}

TEST(LinesExport, WritesEveryLineAfreshUnderAHeading) {
  EXPECT_EQ(LinesExportText(twoLines()), "# Zedade 线路\nA = " + std::string(kA) + "\nB = " + kB + "\n");
}

TEST(NewLine, TakenNamesLeaveOutTheLineEdited) {
  EXPECT_EQ(TakenNames(twoLines(), 0), std::vector<std::string>{"B"});
  EXPECT_EQ(TakenNames(twoLines()), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace zedade
