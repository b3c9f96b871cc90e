// Appending rows to the result list: order, empty cells, alignment, and the selection a search
// must leave alone.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "platform/qt_text.h"
#include "ui/list_view.h"

namespace zedade::ui {
namespace {

// Each column's header alignment is set before any rows are added, so the tests can require that
// appended cells copy it.
class ResultRows : public ::testing::Test {
 protected:
  void SetUp() override {
    list.setColumnCount(3);
    list.headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    list.headerItem()->setTextAlignment(1, Qt::AlignCenter);
    list.headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The cell text is converted to UTF-8 so that it compares with plain string literals.
  std::string cell(int row, int column) const { return Utf8(list.cellText(row, column)); }
  // Row i holds an empty cell, then prefix+i, then 第i集; for example "b", 1 gives "", "b1", "第1集".
  static std::vector<std::vector<Text>> batch(const std::string& prefix, int count) {
    std::vector<std::vector<Text>> rows;
    for (int i = 0; i < count; ++i)
      rows.push_back({Text(), Gbk(prefix + std::to_string(i)), Gbk("第" + std::to_string(i) + "集")});
    return rows;
  }

  ListView list;
};

TEST_F(ResultRows, BatchesGoAfterTheRowsAlreadyThereInTheirOrder) {
  list.appendRows(batch("a", 3));
  // An empty batch adds no rows.
  list.appendRows({});
  list.appendRows(batch("b", 2));
  ASSERT_EQ(list.rowCount(), 5);
  const char* addresses[] = {"a0", "a1", "a2", "b0", "b1"};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(cell(row, 0), "") << row;
    EXPECT_EQ(cell(row, 1), addresses[row]) << row;
  }
  // Row 4 is the second row of the "b" batch, so its episode is 第1集.
  EXPECT_EQ(cell(4, 2), "第1集");
  // Reading past the last row gives an empty string rather than failing.
  EXPECT_EQ(cell(5, 1), "");  // past the end
}

TEST_F(ResultRows, CellsNotGivenStayEmptyAndEveryCellTakesItsColumnsAlignment) {
  // A short row leaves its remaining cells empty. An empty row still adds a row with three empty
  // cells.
  list.appendRows({{Gbk("only column 0")}, {}, {Text(), Text(), Gbk("right")}});
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(cell(0, 0), "only column 0");
  EXPECT_EQ(cell(0, 1), "");
  EXPECT_EQ(cell(1, 2), "");
  EXPECT_EQ(cell(2, 2), "right");
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(list.topLevelItem(row)->textAlignment(column), list.headerItem()->textAlignment(column))
          << row << "," << column;
    }
  }
}

TEST_F(ResultRows, AppendingLeavesTheSelectionAsItWas) {
  list.appendRows(batch("a", 4));
  EXPECT_EQ(list.lowestSelectedRow(), -1);  // the first search selects nothing
  list.appendRows(batch("b", 4));
  EXPECT_EQ(list.lowestSelectedRow(), -1);

  // The current item is set by hand; appending must then keep both the selection and the current
  // item on row 2.
  list.setCurrentItem(list.topLevelItem(2));
  list.appendRows(batch("c", 4));
  EXPECT_EQ(list.lowestSelectedRow(), 2);
  EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
}

// Two batches of 20000 give 40000 rows. Row 20000 is the first row of the second batch, b0.
TEST_F(ResultRows, LargeListsKeepEveryRowInPlace) {
  list.appendRows(batch("a", 20000));
  list.appendRows(batch("b", 20000));
  ASSERT_EQ(list.rowCount(), 40000);
  EXPECT_EQ(cell(19999, 1), "a19999");
  EXPECT_EQ(cell(20000, 1), "b0");
  EXPECT_EQ(cell(39999, 2), "第19999集");
}

}  // namespace
}  // namespace zedade::ui
