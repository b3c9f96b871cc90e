// A search end to end in the real main window: a click on the search button, the results page
// fetched from a loopback server, its rows extracted and appended, until the list has painted
// them. Three cases, in a rotated order each round, each in a new window:
//   page1k            a page of 1,000 entries into an empty list
//   page20k           a page of 20,000 entries into an empty list
//   page20k-onto-20k  a page of 20,000 entries appended to a list already holding 20,000 rows
// Prints the time per row added for each case and round, and per round each case's time per row
// over page1k's (min/median/max). After every search (outside the timing) the list must hold
// exactly the rows expected, the first and last new ones checked cell by cell; otherwise, or when
// the list does not paint within the time-out, the case's round is FAILED and left out. One
// uncounted run of each case comes first.
//
// usage: zedade_search_window_bench [rounds=5]     (QT_QPA_PLATFORM=offscreen or under an X server)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "loopback_server.h"
#include "platform/qt_text.h"
#include "results_page.h"
#include "ui/list_view.h"
#include "ui/main_window.h"

namespace {

using zedade::testing::EntryHtml;
using zedade::testing::ListingGap;
using zedade::testing::ResultEntry;

std::string Address(int page, int entry) {
  return "http://v.example.com/p" + std::to_string(page) + "_" + std::to_string(entry) + ".html";
}
std::string Title(int entry) { return "第" + std::to_string(entry) + "集 重逢"; }

// A results page (UTF-8, as the server sends it) of `entries` entries, tagged with its number.
std::string ResultsPage(int page, int entries) {
  std::string html = "<html><body><ul class=\"site-piclist\">";
  for (int i = 0; i < entries; ++i) html += ListingGap(i) + EntryHtml(ResultEntry{Address(page, i), Title(i)});
  return html + "</ul></body></html>";
}

// Counts the paint events of the list's viewport: the rows are shown once it has painted.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct Case {
  std::string name;
  int preloadEntries;  // rows in the list before the timed search
  int entries;         // entries on the searched page
};

class Bench {
 public:
  Bench() {
    // Pages 1 (searched) and 2 (preloaded) of each size.
    for (int entries : {1000, 20000}) {
      for (int page = 1; page <= 2; ++page) m_pages[Path(page, entries)] = ResultsPage(page, entries);
    }
    m_server.server().Get(R"(/search/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      const auto page = m_pages.find(request.path);
      if (page == m_pages.end()) {
        response.status = 404;
        return;
      }
      response.set_content(page->second, "text/html; charset=utf-8");
    });
    m_server.start();
    m_addresses = zedade::Addresses::onHost(m_server.hostPort());
  }

  // Seconds per row added, or nothing when the search did not give exactly the expected rows.
  std::optional<double> run(const Case& c, std::string* why) {
    auto window = std::make_unique<zedade::ui::MainWindow>();
    zedade::StartLists lists(zedade::ButtonLinesOf(m_addresses));
    zedade::SubclassTable table;
    zedade::BindMainWindow(*window, m_addresses, lists, table);
    window->show();
    zedade::ui::ListView* list = window->resultList();
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    if (c.preloadEntries > 0 && !search(*window, 2, c.preloadEntries, nullptr, counter, why)) return std::nullopt;
    if (c.preloadEntries > 0 && list->rowCount() != c.preloadEntries) {
      *why = "preloading gave " + std::to_string(list->rowCount()) + " rows";
      return std::nullopt;
    }
    settle();
    double seconds = 0;
    if (!search(*window, 1, c.entries, &seconds, counter, why)) return std::nullopt;
    if (!check(*list, c.preloadEntries, c.entries, why)) return std::nullopt;
    return seconds / c.entries;
  }

 private:
  static std::string Path(int page, int entries) {
    return "/search/" + std::to_string(page) + "-" + std::to_string(entries);
  }

  static void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // Clicks the search button for a page and waits until the list has painted; the time is from
  // the click to that paint.
  bool search(zedade::ui::MainWindow& window, int page, int entries, double* seconds, PaintCounter& counter,
              std::string* why) {
    window.searchBox()->setText(QString::fromStdString(m_server.url(Path(page, entries))));
    QElapsedTimer timer;
    timer.start();
    window.searchButton()->click();  // fetches, extracts and appends before it returns
    // The search may paint the list's old rows before it fetches; the rows are shown by the first
    // paint after it has appended them.
    const int paintsBefore = counter.paints;
    while (counter.paints == paintsBefore) {
      if (timer.elapsed() > 120000) {
        *why = "the list did not paint within 120 s";
        return false;
      }
      // One pass at a time: a pass with a time limit goes on with later events (the browser's
      // among them) for up to that limit after the paint, and that time would count as the search's.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (seconds) *seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return true;
  }

  static bool check(const zedade::ui::ListView& list, int before, int entries, std::string* why) {
    if (list.rowCount() != before + entries) {
      *why =
          "the list holds " + std::to_string(list.rowCount()) + " rows, expected " + std::to_string(before + entries);
      return false;
    }
    for (int entry : {0, entries - 1}) {
      const int row = before + entry;
      if (zedade::Utf8(list.cellText(row, 1)) != Address(1, entry) ||
          zedade::Utf8(list.cellText(row, 2)) != Title(entry) || !list.cellText(row, 0).empty()) {
        *why = "row " + std::to_string(row) + " holds other cells";
        return false;
      }
    }
    if (before > 0 && zedade::Utf8(list.cellText(before - 1, 1)) != Address(2, before - 1)) {
      *why = "the rows already there changed";
      return false;
    }
    return true;
  }

  std::map<std::string, std::string> m_pages;
  zedade::Addresses m_addresses;
  zedade::testing::LoopbackServer m_server;  // last, so that it stops before the pages it serves go
};

std::string Spread(std::vector<double> values, const char* format) {
  if (values.empty()) return "-";
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  char line[200];
  std::snprintf(line, sizeof line, format, values.front(), median, values.back(), static_cast<int>(n));
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  const std::vector<Case> cases{{"page1k", 0, 1000}, {"page20k", 0, 20000}, {"page20k-onto-20k", 20000, 20000}};
  Bench bench;
  std::map<std::string, std::vector<std::optional<double>>> perRow;
  int failed = 0;
  // One uncounted run of each case first: the first window, page and fetch pay for loading and
  // warming what every later run finds ready.
  for (const Case& c : cases) {
    std::string why;
    if (!bench.run(c, &why)) {
      std::printf("warm-up %s FAILED: %s\n", c.name.c_str(), why.c_str());
      return 1;
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[(i + static_cast<size_t>(round)) % cases.size()];
      std::string why;
      const std::optional<double> seconds = bench.run(c, &why);
      perRow[c.name].resize(static_cast<size_t>(rounds));
      perRow[c.name][static_cast<size_t>(round)] = seconds;
      if (seconds) {
        std::printf("round %d  %-17s %8.3f us/row\n", round + 1, c.name.c_str(), *seconds * 1e6);
      } else {
        ++failed;
        std::printf("round %d  %-17s FAILED: %s\n", round + 1, c.name.c_str(), why.c_str());
      }
      std::fflush(stdout);
    }
  }

  std::printf("\nTime per row added, click to rows painted (us/row), %d rounds in rotated order\n", rounds);
  for (const Case& c : cases) {
    std::vector<double> values;
    for (const auto& v : perRow[c.name]) {
      if (v) values.push_back(*v * 1e6);
    }
    std::printf("  %-30s %s\n", c.name.c_str(), Spread(values, "min %.3f  median %.3f  max %.3f  (%d rounds)").c_str());
  }
  for (const Case& c : cases) {
    if (c.name == "page1k") continue;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const auto& a = perRow[c.name][static_cast<size_t>(round)];
      const auto& b = perRow["page1k"][static_cast<size_t>(round)];
      if (a && b) ratios.push_back(*a / *b);
    }
    std::printf("  %-30s %s\n", (c.name + " / page1k").c_str(),
                Spread(ratios, "min %.3f  median %.3f  max %.3f  (%d rounds)").c_str());
  }
  if (failed) std::printf("%d case-rounds FAILED and are left out of every figure above\n", failed);
  return failed ? 1 : 0;
}
