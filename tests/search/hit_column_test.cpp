/*
 * Checks HitColumn, which finds the column under a press at x from a table's outer width and its
 * column widths, measuring from the right edge. Each HitCase row is one parameterized run. A press
 * exactly on a bound falls in the column to its left. A press left of the last bound, or any press
 * with no columns, gives -1. A press past the outer width still gives the rightmost column.
 */
#include <gtest/gtest.h>

#include <vector>

#include "search/hit_column.h"

namespace zedade {
namespace {

// One table row. `name` labels the case, `outerWidth` and `widths` give the layout, `x` is the
// press, and `column` is the expected index, where -1 means no column.
struct HitCase {
  const char* name;
  int outerWidth;
  std::vector<int> widths;
  int x;
  int column;
};

// Makes gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const HitCase& row, std::ostream* out) { *out << row.name; }

class HitColumnTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitColumnTest, MeasuresColumnsFromTheRightEdge) {
  const HitCase& c = GetParam();
  EXPECT_EQ(HitColumn(c.outerWidth, c.widths, c.x), c.column);
}

// The window's list: 352 wide, columns 1, 266 and 88; bounds 259 after column 2, -12 after column 1.
// Other widths {50, 60, 70} in 200: bounds 125, 60, 5.
INSTANTIATE_TEST_SUITE_P(
    Table, HitColumnTest,
    ::testing::Values(HitCase{"DefaultLayoutRightEdgeIsTitle", 352, {1, 266, 88}, 351, 2},
                      HitCase{"DefaultLayoutJustPastBoundIsTitle", 352, {1, 266, 88}, 260, 2},
                      HitCase{"DefaultLayoutOnBoundIsAddress", 352, {1, 266, 88}, 259, 1},
                      HitCase{"DefaultLayoutLeftEdgeIsAddressNeverColumn0", 352, {1, 266, 88}, 0, 1},
                      HitCase{"OtherWidthsPastFirstBound", 200, {50, 60, 70}, 126, 2},
                      HitCase{"OtherWidthsOnSecondBoundReachColumn0", 200, {50, 60, 70}, 60, 0},
                      HitCase{"OtherWidthsJustPastLastBoundIsColumn0", 200, {50, 60, 70}, 6, 0},
                      HitCase{"OtherWidthsOnLastBoundHitsNothing", 200, {50, 60, 70}, 5, -1},
                      HitCase{"OtherWidthsLeftEdgeHitsNothing", 200, {50, 60, 70}, 0, -1},
                      HitCase{"NoColumns", 352, {}, 100, -1},
                      HitCase{"PressBeyondTheOuterWidthStillRightmost", 352, {1, 266, 88}, 5000, 2}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedade
