// The line check against a loopback server that records what it is asked: every kind of line in
// one check on the check's own few pages, a line whose page is a download, and pop-ups a check page
// or a browser's page opens, none of whose requests may leave the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWebEngineProfile>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_ports.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "playback/line_check.h"
#include "qt_wait.h"

namespace zedade {
namespace {

using testing::RefusedPort;
using testing::waitUntil;

// Pages that open pop-ups every way a page can without a person's click.
constexpr char kPopupPage[] =
    "<a id=a target=_blank href='/popup/link'>a</a>"
    "<form id=f target=_blank action='/popup/form'></form>"
    "<script>"
    "window.open('/popup/open');"
    "window.open('/popup/noopener', '_blank', 'noopener');"
    "window.open('/popup/noreferrer', 'named', 'noreferrer');"
    "document.getElementById('a').click();"
    "document.getElementById('f').submit();"
    "</script><p>pop-ups</p>";

class LineCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(mutex);
      paths.push_back(request.path);
    });
    server.server().Get(R"(/(\w+)/)", [](const httplib::Request& request, httplib::Response& response) {
      const std::string kind = request.matches[1];
      if (kind == "video") {
        response.set_content("<video src='/media/clip.mp4' preload='auto' muted></video>", "text/html");
      } else if (kind == "missing") {
        response.status = 404;
        response.set_content("<p>no such page</p>", "text/html");
      } else if (kind == "download") {
        response.set_header("Content-Disposition", "attachment; filename=line.bin");
        response.set_content(std::string(4096, 'x'), "application/octet-stream");
      } else if (kind == "popups") {
        response.set_content(kPopupPage, "text/html");
      } else if (kind == "latevideo") {
        // Its clip once the page has loaded.
        response.set_content(
            "<body><script>setTimeout(() => { const v = document.createElement('video'); v.muted = true; "
            "v.preload = 'auto'; v.src = '/media/clip.mp4'; document.body.appendChild(v); }, 100)</script></body>",
            "text/html");
      } else if (kind == "shown") {
        // Asks for its stream by name of how it sees itself: "visible" or "hidden".
        response.set_content("<script>fetch('/media/' + document.visibilityState + '.m3u8')</script>", "text/html");
      } else {
        response.set_content("<p>a page without video</p>", "text/html");
      }
    });
    server.server().Get(R"(/(media|popup)/.*)", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(64, '\0'), "application/octet-stream");
    });
    server.start();
  }

  std::string line(const char* kind) const { return server.url(std::string("/") + kind + "/?url="); }
  std::vector<std::string> requestsUnder(const std::string& folder) {
    std::lock_guard lock(mutex);
    std::vector<std::string> found;
    for (const std::string& path : paths) {
      if (path.rfind(folder, 0) == 0) found.push_back(path);
    }
    return found;
  }

  testing::LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> paths;
};

// One check of every kind of line, more lines than pages: each line gets its own verdict although
// the pages go from line to line, whatever the line before left in them.
TEST_F(LineCheckTest, EveryKindOfLineOnTheCheckPagesInTurn) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/?url=";
  struct Row {
    std::string address;
    const char* verdict;
  };
  const std::vector<Row> rows = {
      {line("video"), "有视频"},
      {refused, "打不开：连接被拒绝"},
      {line("plain"), "能打开，没有视频"},
      {line("missing"), "打不开：HTTP 404"},
      {line("download"), "能打开，没有视频"},
      {refused, "打不开：连接被拒绝"},
      {line("video"), "有视频"},
      {line("missing"), "打不开：HTTP 404"},
      {line("download"), "能打开，没有视频"},
      {line("plain"), "能打开，没有视频"},
  };
  LineCheck check;
  check.setLimits({std::chrono::seconds(20), std::chrono::seconds(2)});
  std::vector<LineCheck::Item> items;
  for (size_t i = 0; i < rows.size(); ++i) items.push_back({static_cast<int>(i), rows[i].address + std::to_string(i)});
  std::map<int, std::string> verdicts;
  QObject::connect(&check, &LineCheck::lineChecked,
                   [&](int id, const LineVerdict& verdict) { verdicts[id] = VerdictText(verdict); });
  int mostPages = 0;
  check.start(items);
  ASSERT_TRUE(waitUntil(
      [&] {
        mostPages = std::max(mostPages, check.openPages());
        return !check.running();
      },
      120000));
  EXPECT_LE(mostPages, LineCheck::kAtOnce);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(verdicts[static_cast<int>(i)], rows[i].verdict) << i;
}

// A line's page runs as in a shown tab, although nobody sees it: a hidden page's timers are held
// to about one a second and its media may wait, so a line that starts its player from a timer
// would be judged late or not at all.
TEST_F(LineCheckTest, ALinesPageSeesItselfShown) {
  LineCheck check;
  check.setLimits({std::chrono::seconds(10), std::chrono::seconds(5)});
  std::string verdict;
  QObject::connect(&check, &LineCheck::lineChecked,
                   [&](int, const LineVerdict& checked) { verdict = VerdictText(checked); });
  check.start({{1, line("shown")}});
  ASSERT_TRUE(waitUntil([&] { return !verdict.empty(); }, 30000));
  EXPECT_EQ(verdict, "有视频");
  EXPECT_EQ(requestsUnder("/media/"), std::vector<std::string>{"/media/visible.m3u8"});
}

// Two lines of one site whose pages play the same clip on the same page, one after the other with a
// line between them (a line that never answers holds the other page). The first line's clip loads
// whole after its page has loaded; the engine keeps it for the site's later pages, and the second
// line's page would play it without asking for it.
TEST_F(LineCheckTest, AClipAnEarlierLinePlayedStillCounts) {
  int silent = -1;
  const std::string silentLine = "http://127.0.0.1:" + std::to_string(testing::LoopbackPort(true, &silent)) + "/?url=";
  LineCheck check;
  check.setLimits({std::chrono::seconds(8), std::chrono::seconds(1)});
  std::map<int, std::string> verdicts;
  QObject::connect(&check, &LineCheck::lineChecked,
                   [&](int id, const LineVerdict& verdict) { verdicts[id] = VerdictText(verdict); });
  check.start({{0, line("latevideo") + "0"},
               {1, silentLine + "1"},
               {2, line("plain") + "2"},
               {3, line("latevideo") + "3"},
               {4, line("plain") + "4"},
               {5, line("latevideo") + "5"}});
  ASSERT_TRUE(waitUntil([&] { return !check.running(); }, 60000));
  ::close(silent);
  EXPECT_EQ(verdicts, (std::map<int, std::string>{{0, "有视频"},
                                                  {1, "打不开：超时"},
                                                  {2, "能打开，没有视频"},
                                                  {3, "有视频"},
                                                  {4, "能打开，没有视频"},
                                                  {5, "有视频"}}));
}

// No request of a refused pop-up reaches the server: not from a check page, not from a browser.
TEST_F(LineCheckTest, NoRequestOfARefusedPopupLeavesTheProgram) {
  LineCheck check;
  check.setLimits({std::chrono::seconds(10), std::chrono::seconds(2)});
  bool checked = false;
  QObject::connect(&check, &LineCheck::lineChecked, [&](int, const LineVerdict&) { checked = true; });
  check.start({{1, line("popups")}});
  ASSERT_TRUE(waitUntil([&] { return checked; }, 30000));

  HtmlViewer browser;
  bool loaded = false;
  QObject::connect(&browser, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
  browser.load(QUrl(QString::fromStdString(server.url("/popups/"))));
  ASSERT_TRUE(waitUntil([&] { return loaded; }, 30000));
  // A pop-up's request would come moments after the page: give it a while.
  waitUntil([] { return false; }, 1500);
  EXPECT_EQ(requestsUnder("/popup/"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zedade
