// The line check against loopback lines, in two cases:
//   refused  200 lines on a port nobody listens on: the check's own cost per line.
//   mixed    20 lines of every kind (refused, 404, video, a fetched stream, a page without video, a
//            server that never answers), measured against the floor of their own waits: the
//            time-outs the check must sit out, laid on its pages in its order.
// While a case runs, a timer asks every 20 ms to run on the user-interface thread; the longest it
// waited shows whether the program stays responsive.
//
// usage: zedade_line_check_bench [rounds=3]     (QT_QPA_PLATFORM=offscreen or under an X server)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loopback_ports.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "playback/line_check.h"

namespace {

using zedade::LineCheck;
using zedade::LineVerdict;

struct Result {
  double seconds = 0;
  double longestStallMs = 0;
  int checked = 0;
};

Result run(const std::vector<LineCheck::Item>& items, LineCheck::Limits limits) {
  LineCheck check;
  check.setLimits(limits);
  Result result;
  QObject::connect(&check, &LineCheck::lineChecked, [&](int, const LineVerdict&) { ++result.checked; });
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(20);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 20);
    sinceTick.start();
  });
  QEventLoop loop;
  QObject::connect(&check, &LineCheck::finished, &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  ticker.start();
  check.start(items);
  if (check.running()) loop.exec();
  result.seconds = clock.nsecsElapsed() / 1e9;
  return result;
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
  server.server().Get(R"(/(\w+)/)", [](const httplib::Request& request, httplib::Response& response) {
    const std::string kind = request.matches[1];
    if (kind == "video") {
      response.set_content("<video src='/media/clip.mp4' preload='auto' muted></video>", "text/html");
    } else if (kind == "fetch") {
      response.set_content("<script>setTimeout(() => fetch('/media/list.m3u8'), 300)</script>", "text/html");
    } else if (kind == "missing") {
      response.status = 404;
      response.set_content("<p>no such page</p>", "text/html");
    } else {
      response.set_content("<p>a page without video</p>", "text/html");
    }
  });
  server.server().Get(R"(/media/.*)", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(64, '\0'), "application/octet-stream");
  });
  server.start();
  const int refusedPort = zedade::testing::RefusedPort();
  int silent = -1;
  const int silentPort = zedade::testing::LoopbackPort(true, &silent);
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort) + "/?url=";

  std::vector<LineCheck::Item> refusedLines;
  for (int i = 0; i < 200; ++i) refusedLines.push_back({i, refused + std::to_string(i)});

  // The mixed row and each line's own wait: a page without video sits out the media wait, a server
  // that never answers the page's whole time limit; the rest are judged as soon as they answer.
  const LineCheck::Limits limits{std::chrono::milliseconds(6000), std::chrono::milliseconds(3000)};
  const double mediaWait = limits.mediaWait.count() / 1000.0;
  const double pageLimit = limits.page.count() / 1000.0;
  std::vector<LineCheck::Item> mixed;
  std::vector<double> waits;
  const char* kinds[] = {"refused", "missing", "video", "plain", "fetch", "refused", "missing", "silent", "video", "plain"};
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
    waits.push_back(wait);
  }
  const double floor = floorSeconds(waits);

  run({{0, server.url("/plain/?url=warm")}}, {std::chrono::milliseconds(6000), std::chrono::milliseconds(100)});
  std::printf("case     round  lines  seconds  per-line-ms  floor-s  ratio  longest-stall-ms\n");
  for (int round = 1; round <= rounds; ++round) {
    const Result r = run(refusedLines, LineCheck::Limits{});
    std::printf("refused  %5d  %5d  %7.2f  %11.1f  %7s  %5s  %16.0f%s\n", round, r.checked, r.seconds,
                r.seconds * 1000 / refusedLines.size(), "-", "-", r.longestStallMs,
                r.checked == 200 ? "" : "  FAILED");
    const Result m = run(mixed, limits);
    std::printf("mixed    %5d  %5d  %7.2f  %11.1f  %7.2f  %5.2f  %16.0f%s\n", round, m.checked, m.seconds,
                m.seconds * 1000 / mixed.size(), floor, m.seconds / floor, m.longestStallMs,
                m.checked == 20 ? "" : "  FAILED");
    std::fflush(stdout);
  }
  ::close(silent);
  zedade::HtmlViewer::ReleaseSharedProfile();  // the pages the checks let go of, then the profile
  return 0;
}
