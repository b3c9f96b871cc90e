// How long a play button's line menu takes to open: from the menu key's event to the end of the menu's first paint,
// with a short personal list ("idle": thirty lines, a full menu) and with a 1 MiB lines.conf (as many short,
// distinct lines as fit, about 57,000), each case with nothing remembered and with 5,000 remembered
// verdicts. The cases run in a rotated order each round; each round opens every case's menu
// `opens` times and keeps the median. Prints each round's medians and each case's ratio to idle
// (min/median/max over the rounds). The first opening of each case, which ranks the lines anew, is
// printed apart.
//
// usage: zedade_line_menu_bench [rounds=7] [opens=15]     (QT_QPA_PLATFORM=offscreen or under an X server)
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/addresses.h"
#include "config/button_lines.h"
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
  QPushButton* button = nullptr;
  std::vector<double> medians = {};  // milliseconds, one a round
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const int opens = argc > 2 ? std::atoi(argv[2]) : 15;
  const Addresses addresses = Addresses::onHost("127.0.0.1:9");
  // A short list that fills the menu as the long one does (twenty lines and 更多线路…), so that the
  // two menus differ only in the list behind them.
  std::string small;
  for (int i = 0; i < 30; ++i) small += "线路" + std::to_string(i) + " = http://127.0.0.1:9/l" + std::to_string(i) + "/?u=\n";
  const std::string big = megabyteOfLines();

  std::vector<Case> cases;
  cases.push_back({"idle", listsOf(addresses, small, 0)});
  cases.push_back({"1MiB", listsOf(addresses, big, 0)});
  cases.push_back({"1MiB+5k-verdicts", listsOf(addresses, big, 5000)});
  std::printf("lines.conf: %zu bytes, %zu lines\n", big.size(), cases[1].lists->personalLines.lines().size());

  QWidget window;
  window.resize(200, 40 * static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].button = new QPushButton(QString::fromUtf8(cases[i].name), &window);
    cases[i].button->setGeometry(0, 40 * static_cast<int>(i), 200, 40);
    AttachLineMenu(*cases[i].button, {cases[i].lists->buttonLines.universal, *cases[i].lists, [](const std::string&) {},
                                      [] {}, {}, {}, {}, [](bool) {}, [] {}, [] {},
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
      std::vector<double> times;
      for (int i = 0; i < opens; ++i) times.push_back(openOnce(*c.button));
      c.medians.push_back(median(times));
      std::printf("  %s %.2f ms", c.name, c.medians.back());
    }
    std::printf("\n");
  }
  for (const Case& c : cases) {
    std::vector<double> ratios;
    for (size_t r = 0; r < c.medians.size(); ++r) ratios.push_back(c.medians[r] / cases[0].medians[r]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-18s median %.2f ms; over idle per round: min %.2f median %.2f max %.2f\n", c.name, median(c.medians),
                ratios.front(), ratios[ratios.size() / 2], ratios.back());
  }
  return 0;
}
