// How long a play button's line menu takes to open: from the menu key's event to the end of the menu's first paint,
// with a short personal list ("idle": thirty lines, a full menu), with the same list while a line check of
// many lines runs in the program ("during-check": 200 lines on loopback, mostly refused ones, pages with
// video and missing pages, some pages without video, checked over and over), and with a 1 MiB lines.conf (as many
// short, distinct lines as fit, about 57,000), that with nothing remembered and with 5,000 remembered verdicts. The
// cases run in a rotated order each round; each round opens every case's menu `opens` times, letting the event loop run
// 100 ms between openings, and keeps the median. A during-check round in which the check judged no line while the menu
// opened is shown as FAILED and left out. Prints each round's medians and each case's ratio to idle (min/median/max
// over the rounds). The first opening of each case, which ranks the lines anew, is printed apart.
//
// usage: zedade_line_menu_bench [rounds=7] [opens=15]     (QT_QPA_PLATFORM=offscreen or under an X server)
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/addresses.h"
#include "config/button_lines.h"
#include "line_pages.h"
#include "loopback_ports.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "playback/line_check.h"
#include "playback/line_menu.h"
#include "playback/start_lists.h"

namespace {

using namespace zedade;

std::string base36(size_t n) {
  std::string s;
  do {
    s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  } while (n > 0);
  return s;
}

// A lines.conf of at most 1 MiB made of the shortest distinct lines: "k3f=http://k3f/?".
std::string megabyteOfLines() {
  std::string text;
  for (size_t i = 0;; ++i) {
    const std::string name = base36(i);
    const std::string entry = name + "=http://" + name + "/?\n";
    if (text.size() + entry.size() > kMaxLinesFileBytes) return text;
    text += entry;
  }
}

struct Case {
  const char* name;
  std::unique_ptr<StartLists> lists;
  bool duringCheck = false;
  QPushButton* button = nullptr;
  std::vector<double> medians = {};  // milliseconds, one a round; NaN for a failed round
};

// A line check that starts again whenever it is done, from start() until stop().
class BusyCheck {
 public:
  explicit BusyCheck(std::vector<LineCheck::Item> items) : m_items(std::move(items)) {
    m_check.setLimits({std::chrono::milliseconds(5000), std::chrono::milliseconds(1000)});
    QObject::connect(&m_check, &LineCheck::lineChecked, [this](int, const LineVerdict&) { ++m_checked; });
    QObject::connect(&m_check, &LineCheck::finished, [this] {
      if (m_wanted) QTimer::singleShot(0, &m_check, [this] { m_check.start(m_items); });
    });
  }
  void start() {
    m_wanted = true;
    m_check.start(m_items);
  }
  void stop() {
    m_wanted = false;
    m_check.stop();
  }
  int checked() const { return m_checked; }

 private:
  std::vector<LineCheck::Item> m_items;
  LineCheck m_check;
  bool m_wanted = false;
  int m_checked = 0;
};

std::unique_ptr<StartLists> listsOf(const Addresses& addresses, const std::string& text, size_t remembered) {
  auto lists = std::make_unique<StartLists>(ButtonLinesOf(addresses), PersonalLines(LinesFromText("lines.conf", text)),
                                            std::make_shared<RequestFilter>());
  const std::vector<Line>& lines = lists->personalLines.lines();
  for (size_t i = 0; i < remembered && i < lines.size(); ++i) {
    const LineVerdict verdict{i % 3 == 0 ? LineVerdictKind::Video : LineVerdictKind::NoVideo};
    lists->playMemory.noteVerdict(lines[lines.size() - 1 - i].address,
                                  {verdict, 1'800'000'000, std::chrono::milliseconds(100 + static_cast<int>(i))});
  }
  return lists;
}

// Notes the end of a widget's first paint.
class PaintWatch final : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// One opening: the menu key's event to the end of the menu's first paint; the menu is closed and
// gone afterwards.
double openOnce(QPushButton& button) {
  QElapsedTimer timer;
  timer.start();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), button.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(&button, &event);
  QMenu* menu = OpenLineMenu(button);
  if (!menu) {
    std::fprintf(stderr, "the menu did not open\n");
    std::exit(1);
  }
  PaintWatch watch;
  menu->installEventFilter(&watch);
  while (!watch.painted && timer.elapsed() < 5000) QApplication::processEvents();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  menu->removeEventFilter(&watch);
  if (!watch.painted) {
    std::fprintf(stderr, "the menu was not painted\n");
    std::exit(1);
  }
  menu->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Between two openings; during a check, long enough for it to judge several lines.
constexpr int kPauseMs = 100;

void runEventsFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, ms);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const int opens = argc > 2 ? std::atoi(argv[2]) : 15;
  const Addresses addresses = Addresses::onHost("127.0.0.1:9");
  // A short list that fills the menu as the long one does (twenty lines and 更多线路…), so that the
  // two menus differ only in the list behind them.
  std::string small;
  for (int i = 0; i < 30; ++i)
    small += "线路" + std::to_string(i) + " = http://127.0.0.1:9/l" + std::to_string(i) + "/?u=\n";
  const std::string big = megabyteOfLines();

  testing::LoopbackServer server;
  zedade::bench::ServeLinePages(server.server());
  server.start();
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::RefusedPort()) + "/?url=";
  std::vector<LineCheck::Item> checkLines;
  // Mostly lines judged at once, so that the check keeps loading pages.
  const char* kinds[] = {"refused", "video", "refused", "missing", "plain"};
  for (int i = 0; i < 200; ++i) {
    const std::string kind = kinds[i % 5];
    checkLines.push_back({i, (kind == "refused" ? refused : server.url("/" + kind + "/?url=")) + std::to_string(i)});
  }
  BusyCheck busyCheck(checkLines);

  std::vector<Case> cases;
  cases.push_back({"idle", listsOf(addresses, small, 0)});
  cases.push_back({"during-check", listsOf(addresses, small, 0), true});
  cases.push_back({"1MiB", listsOf(addresses, big, 0)});
  cases.push_back({"1MiB+5k-verdicts", listsOf(addresses, big, 5000)});
  std::printf("lines.conf: %zu bytes, %zu lines\n", big.size(), cases[2].lists->personalLines.lines().size());

  QWidget window;
  window.resize(200, 40 * static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].button = new QPushButton(QString::fromUtf8(cases[i].name), &window);
    cases[i].button->setGeometry(0, 40 * static_cast<int>(i), 200, 40);
    AttachLineMenu(*cases[i].button, {cases[i].lists->buttonLines.universal,
                                      *cases[i].lists,
                                      [](const std::string&) {},
                                      [] {},
                                      {},
                                      {},
                                      {},
                                      [](bool) {},
                                      [] {},
                                      [] {},
                                      [](const std::string&, const std::string&) {}});
  }
  window.show();
  // The first opening ranks the lines; later ones reuse that while the lists and what is
  // remembered stay as they were. It is shown, not counted.
  for (Case& c : cases) std::printf("first opening, %s: %.2f ms\n", c.name, openOnce(*c.button));

  for (int round = 0; round < rounds; ++round) {
    std::printf("round %d:", round + 1);
    for (size_t k = 0; k < cases.size(); ++k) {
      Case& c = cases[(k + static_cast<size_t>(round)) % cases.size()];
      int checkedBefore = 0;
      if (c.duringCheck) {
        busyCheck.start();
        // Its pages are made and loading before the first opening.
        QElapsedTimer waited;
        waited.start();
        while (busyCheck.checked() == 0 && waited.elapsed() < 10000) runEventsFor(10);
        checkedBefore = busyCheck.checked();
      }
      std::vector<double> times;
      for (int i = 0; i < opens; ++i) {
        times.push_back(openOnce(*c.button));
        runEventsFor(kPauseMs);
      }
      bool failed = false;
      int checkedMeanwhile = 0;
      if (c.duringCheck) {
        checkedMeanwhile = busyCheck.checked() - checkedBefore;
        failed = checkedMeanwhile == 0;
        busyCheck.stop();
      }
      c.medians.push_back(failed ? std::nan("") : median(times));
      if (failed) {
        std::printf("  %s FAILED (no line checked)", c.name);
      } else if (c.duringCheck) {
        std::printf("  %s %.2f ms (%d lines checked meanwhile)", c.name, c.medians.back(), checkedMeanwhile);
      } else {
        std::printf("  %s %.2f ms", c.name, c.medians.back());
      }
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  int failures = 0;
  for (const Case& c : cases) {
    std::vector<double> kept;
    std::vector<double> ratios;
    for (size_t r = 0; r < c.medians.size(); ++r) {
      if (std::isnan(c.medians[r])) {
        ++failures;
        continue;
      }
      kept.push_back(c.medians[r]);
      ratios.push_back(c.medians[r] / cases[0].medians[r]);
    }
    if (kept.empty()) {
      std::printf("%-18s every round FAILED\n", c.name);
      continue;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-18s median %.2f ms; over idle per round: min %.2f median %.2f max %.2f (%zu rounds)\n", c.name,
                median(kept), ratios.front(), ratios[ratios.size() / 2], ratios.back(), ratios.size());
  }
  window.close();
  HtmlViewer::ReleaseSharedProfile();  // the pages the check let go of, then the profile
  return failures > 0 ? 1 : 0;
}
