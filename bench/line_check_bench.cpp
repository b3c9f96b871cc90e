// The line check against loopback lines, in two cases:
//   refused  200 lines on a port nobody listens on: the check's own cost per line.
//   mixed    20 lines of every kind (refused, 404, video, a fetched stream, a page without video, a
//            server that never answers), measured against the floor of their own waits: the
//            time-outs the check must sit out, laid on its pages in its order.
// Each line's verdict is checked against its kind; a round with a wrong or missing verdict, or one
// that overruns its time-out, is shown as FAILED and left out of the figures. The two cases take
// turns going first. Every video line's page plays the same clip, which the engine keeps once a
// page of the site has played it.
// While a case runs, a timer asks every 20 ms to run on the user-interface thread; the longest it
// waited shows whether the program stays responsive.
//
// usage: zedade_line_check_bench [rounds=3]     (QT_QPA_PLATFORM=offscreen or under an X server)
// env:   TIMELINE=1  prints when each line starts and ends, and when the server is asked, on stderr
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "line_pages.h"
#include "loopback_ports.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "playback/line_check.h"

namespace {

using zedade::LineCheck;
using zedade::LineVerdict;
using zedade::LineVerdictKind;
using zedade::VerdictText;

const bool kTimeline = std::getenv("TIMELINE") != nullptr;

struct Result {
  double seconds = 0;
  double longestStallMs = 0;
  int checked = 0;
  int wrong = 0;  // verdicts of another kind than the line's
  bool timedOut = false;
  bool failed(size_t lines) const { return timedOut || wrong > 0 || checked != static_cast<int>(lines); }
};

// Checks `items`, each of which should get the verdict kind `expected[id]`; gives up after `timeoutS`.
Result run(const std::vector<LineCheck::Item>& items, const std::vector<LineVerdictKind>& expected,
           LineCheck::Limits limits, double timeoutS) {
  LineCheck check;
  check.setLimits(limits);
  Result result;
  QElapsedTimer clock;
  QObject::connect(&check, &LineCheck::lineChecked, [&](int id, const LineVerdict& verdict) {
    ++result.checked;
    if (verdict.kind != expected[static_cast<size_t>(id)]) ++result.wrong;
    if (kTimeline)
      std::fprintf(stderr, "%9.1f ms  end    %3d  %s\n", clock.nsecsElapsed() / 1e6, id, VerdictText(verdict).c_str());
  });
  QObject::connect(&check, &LineCheck::lineStarted, [&](int id) {
    if (kTimeline) std::fprintf(stderr, "%9.1f ms  start  %3d\n", clock.nsecsElapsed() / 1e6, id);
  });
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(20);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 20);
    sinceTick.start();
  });
  QEventLoop loop;
  QObject::connect(&check, &LineCheck::finished, &loop, &QEventLoop::quit);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    result.timedOut = true;
    check.stop();
  });
  deadline.start(static_cast<int>(timeoutS * 1000));
  clock.start();
  sinceTick.start();
  ticker.start();
  check.start(items);
  if (check.running()) loop.exec();
  result.seconds = clock.nsecsElapsed() / 1e9;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "min … median … max …" of the figures, or "-" when every round failed.
std::string spread(std::vector<double> values) {
  if (values.empty()) return "-";
  std::sort(values.begin(), values.end());
  char text[128];
  std::snprintf(text, sizeof text, "min %.3g  median %.3g  max %.3g  (%zu rounds)", values.front(), median(values),
                values.back(), values.size());
  return text;
}

// The least time the check can take: each line's own wait, laid in order on the first free page.
double floorSeconds(const std::vector<double>& waits) {
  std::vector<double> pages(LineCheck::kAtOnce, 0.0);
  for (const double wait : waits) *std::min_element(pages.begin(), pages.end()) += wait;
  return *std::max_element(pages.begin(), pages.end());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;

  zedade::testing::LoopbackServer server;
  zedade::bench::ServeLinePages(server.server());
  QElapsedTimer serverClock;
  serverClock.start();
  server.server().set_logger([&](const httplib::Request& request, const httplib::Response&) {
    if (kTimeline)
      std::fprintf(stderr, "  server asked at %.1f ms since start: %s\n", serverClock.nsecsElapsed() / 1e6,
                   request.target.c_str());
  });
  server.start();
  const int refusedPort = zedade::testing::RefusedPort();
  int silent = -1;
  const int silentPort = zedade::testing::LoopbackPort(true, &silent);
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort) + "/?url=";

  std::vector<LineCheck::Item> refusedLines;
  for (int i = 0; i < 200; ++i) refusedLines.push_back({i, refused + std::to_string(i)});
  const std::vector<LineVerdictKind> refusedVerdicts(refusedLines.size(), LineVerdictKind::CannotOpen);

  // The mixed row and each line's own wait: a page without video sits out the media wait, a server
  // that never answers the page's whole time limit; the rest are judged as soon as they answer.
  const LineCheck::Limits limits{std::chrono::milliseconds(6000), std::chrono::milliseconds(3000)};
  const double mediaWait = limits.mediaWait.count() / 1000.0;
  const double pageLimit = limits.page.count() / 1000.0;
  std::vector<LineCheck::Item> mixed;
  std::vector<LineVerdictKind> mixedVerdicts;
  std::vector<double> waits;
  const std::map<std::string, LineVerdictKind> verdictOf = {
      {"refused", LineVerdictKind::CannotOpen}, {"missing", LineVerdictKind::CannotOpen},
      {"silent", LineVerdictKind::CannotOpen},  {"video", LineVerdictKind::Video},
      {"fetch", LineVerdictKind::Video},        {"plain", LineVerdictKind::NoVideo}};
  const char* kinds[] = {"refused", "missing", "video",  "plain", "fetch",
                         "refused", "missing", "silent", "video", "plain"};
  for (int i = 0; i < 20; ++i) {
    const std::string kind = kinds[i % 10];
    std::string address;
    double wait = 0;
    if (kind == "refused") {
      address = refused;
    } else if (kind == "silent") {
      address = "http://127.0.0.1:" + std::to_string(silentPort) + "/?url=";
      wait = pageLimit;
    } else {
      address = server.url("/" + kind + "/?url=");
      if (kind == "plain") wait = mediaWait;
      if (kind == "fetch") wait = 0.3;  // the page's own delay before its request
    }
    mixed.push_back({i, address + std::to_string(i)});
    mixedVerdicts.push_back(verdictOf.at(kind));
    waits.push_back(wait);
  }
  const double floor = floorSeconds(waits);

  run({{0, server.url("/plain/?url=warm")}}, {LineVerdictKind::NoVideo},
      {std::chrono::milliseconds(6000), std::chrono::milliseconds(100)}, 60);
  std::printf("case     round  lines  seconds  per-line-ms  floor-s  ratio  longest-stall-ms\n");
  std::vector<double> refusedSeconds;
  std::vector<double> mixedRatios;
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        const Result r = run(refusedLines, refusedVerdicts, LineCheck::Limits{}, 120);
        const bool failed = r.failed(refusedLines.size());
        std::printf("refused  %5d  %5d  %7.2f  %11.1f  %7s  %5s  %16.0f%s\n", round, r.checked, r.seconds,
                    r.seconds * 1000 / refusedLines.size(), "-", "-", r.longestStallMs, failed ? "  FAILED" : "");
        if (failed) ++failures;
        else refusedSeconds.push_back(r.seconds);
      } else {
        const Result m = run(mixed, mixedVerdicts, limits, 4 * floor);
        const bool failed = m.failed(mixed.size());
        std::printf("mixed    %5d  %5d  %7.2f  %11.1f  %7.2f  %5.2f  %16.0f%s\n", round, m.checked, m.seconds,
                    m.seconds * 1000 / mixed.size(), floor, m.seconds / floor, m.longestStallMs,
                    failed ? "  FAILED" : "");
        if (failed) ++failures;
        else mixedRatios.push_back(m.seconds / floor);
      }
      std::fflush(stdout);
    }
  }
  std::printf("\nrefused, 200 lines (s):        %s\n", spread(refusedSeconds).c_str());
  std::printf("mixed, 20 lines / their floor:  %s\n", spread(mixedRatios).c_str());
  if (failures > 0)
    std::printf("%d case-rounds FAILED (a wrong or missing verdict, or the time-out) and are left out above\n",
                failures);
  ::close(silent);
  zedade::HtmlViewer::ReleaseSharedProfile();  // the pages the checks let go of, then the profile
  return failures > 0 ? 1 : 0;
}
