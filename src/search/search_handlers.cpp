/*
 * Fetches a results page named in the search box and turns it into list rows, or copies a pressed
 * cell back into the box; both handlers finish by pointing the browser at the universal parser for
 * the box's current text.
 */
#include "search/search_handlers.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <utility>

#include "config/line_address.h"
#include "platform/html_viewer.h"
#include "platform/http_client.h"
#include "platform/qt_text.h"
#include "search/hit_column.h"
#include "search/search_rows.h"
#include "ui/list_view.h"
#include "ui/main_window.h"

namespace zedade {

void RunSearch(ui::MainWindow& window, const Addresses& addresses) {
  QCoreApplication::processEvents();  // repaint before the blocking fetch
  QLineEdit* box = window.searchBox();
  const Text address = FromQString(box->text());
  HttpResult page = FetchHttpUpTo(address, kResultsPageBodyLimit);
  // A failed fetch leaves an empty body, so no row is added but the browser is still sent on.
  if (page.outcome == HttpResult::Outcome::Failed) page.body.clear();
  const std::vector<SearchRow> rows =
      page.cutAtLimit ? SearchRowsFromCutBody(std::move(page.body)) : SearchRowsFromBody(std::move(page.body));
  std::vector<std::vector<Text>> cells;
  cells.reserve(rows.size());
  for (const SearchRow& row : rows) cells.push_back({Text(), row.address, row.title});  // column 0 stays empty
  window.resultList()->appendRows(cells);
  window.browser()->setAddress(LinePlayAddress(addresses.universalParser, FromQString(box->text())));
}

void OnResultListPressed(ui::MainWindow& window, const Addresses& addresses, int x) {
  ui::ListView* list = window.resultList();
  std::vector<int> widths;
  for (int column = 0; column < list->columnCount(); ++column) widths.push_back(list->columnWidth(column));
  QLineEdit* box = window.searchBox();
  // A negative column leaves the box as it was, and the browser is still pointed at its text.
  const int column = HitColumn(list->outerWidth(), widths, x);
  if (column >= 0) box->setText(ToQString(list->cellText(list->lowestSelectedRow(), column)));
  window.browser()->setAddress(LinePlayAddress(addresses.universalParser, FromQString(box->text())));
}

}  // namespace zedade
