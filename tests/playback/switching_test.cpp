// Moving on from dead lines in the real main window: loopback lines that refuse, answer 404 or
// load a page without media, before one whose page fetches a playlist.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "config/addresses.h"
#include "mini_http_server.h"
#include "platform/html_viewer.h"
#include "playback/switching_controller.h"
#include "qt_wait.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::pumpEvents;
using testing::waitUntil;

constexpr std::chrono::milliseconds kSwitchAfter{1500};

// A loopback port where nothing listens: taken, then given back.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class Switching : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setLogger([this](const standin::MiniHttpServer::Request& request) {
      std::lock_guard lock(mutex);
      paths.push_back(request.path);
    });
    server.handle([this](const standin::MiniHttpServer::Request& request, standin::MiniHttpServer::Response& response) {
      const bool playing = request.path == "/plays/" || request.path == "/plays-too/";
      if (request.path == "/missing/" || (playing && everyLineDead)) {
        response.status = 404;
        response.body = "<p>not here</p>";
      } else if (request.path == "/hop/") {
        response.status = 302;
        response.headers.emplace_back("Location", "/plays/?" + request.query);
      } else if (request.path == "/slow/") {
        // A page still loading when the next play starts: its start arrives, the rest much later.
        response.body = "<title>slow</title><p>" + std::string(4096, 'x') + "</p>";
        response.bodyBytesSent = 64;
        response.stallMs = 3000;
      } else if (request.path == "/quiet/") {
        response.body = "<title>quiet</title><p>no video here</p>";
      } else if (request.path == "/plays/" || request.path == "/plays-too/") {
        response.body = "<title>playing</title><script>fetch('/hls/index.m3u8').catch(() => {})</script>";
      } else {
        response.contentType = "application/octet-stream";
        response.body = std::string(64, '\0');
      }
      return true;
    });
    ASSERT_GT(server.listen(0), 0);
    server.start();

    const Line refused{"拒绝线", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/r/?url=", {}};
    missing = {"缺页线", url("/missing/?url="), {}};
    quiet = {"静默线", url("/quiet/?url="), {}};
    plays = {"好线", url("/plays/?url="), {}};
    const ButtonLines buttons{refused, {"备用解析", url("/plays-too/?url="), {}}, {"暂时停用", url("/quiet/?b=3&url="), {}},
                              {"全网解析", url("/quiet/?b=4&url="), {}}};
    LinesFile personal;
    personal.lines = {missing, quiet, plays};
    lists = std::make_unique<StartLists>(buttons, PersonalLines(personal), std::make_shared<RequestFilter>());
    addresses = Addresses::onHost("127.0.0.1:" + std::to_string(server.port()));
    BindMainWindow(window, addresses, *lists, guarded);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controller = SwitchingController::Of(*window.browser());
    ASSERT_NE(controller, nullptr);
    controller->setSwitchAfter(kSwitchAfter);
    // Each line as it starts, with what the browser says at that moment.
    QObject::connect(controller, &SwitchingController::lineStarted, [this](const Line& line) {
      started.push_back(line.name);
      const QLabel* notice = window.browser()->notice();
      said.push_back(notice && notice->isVisible() ? notice->text().toStdString() : "");
    });
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

  // A press of a button with `page` copied; true once the play ended (played or not).
  bool press(QPushButton* button, const std::string& page) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(page));
    QSignalSpy finished(controller, &SwitchingController::finished);
    button->click();
    return waitUntil([&] { return !finished.isEmpty(); }, 30000);
  }

  int requestsFor(const std::string& path) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
  }

  std::atomic<bool> everyLineDead{false};
  standin::MiniHttpServer server;
  std::mutex mutex;
  std::vector<std::string> paths;
  Line missing, quiet, plays;
  std::unique_ptr<StartLists> lists;
  Addresses addresses;
  SubclassTable guarded;
  ui::MainWindow window;
  SwitchingController* controller = nullptr;
  std::vector<std::string> started;
  std::vector<std::string> said;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Switching, APressMovesPastDeadLinesAndTheSiteRemembersTheOneThatPlayed) {
  ASSERT_TRUE(press(window.universalPlayButton(), "http://www.video.example/v/1.html"));
  EXPECT_EQ(started, (std::vector<std::string>{"拒绝线", "缺页线", "静默线", "好线"}));
  ASSERT_EQ(said.size(), 4u);
  EXPECT_EQ(said[0], "");
  // Each step names the line that failed, why, the next line and its place in the row.
  struct Step {
    const char* failed;
    const char* why;
    const char* next;
    const char* place;
  };
  const Step steps[] = {{"拒绝线", "打不开（连接被拒绝）", "缺页线", "（2/7）"},
                        {"缺页线", "打不开（HTTP 404）", "静默线", "（3/7）"},
                        {"静默线", "没有视频", "好线", "（4/7）"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(said[i + 1]);
    EXPECT_TRUE(Contains(said[i + 1], steps[i].failed));
    EXPECT_TRUE(Contains(said[i + 1], steps[i].why));
    EXPECT_TRUE(Contains(said[i + 1], std::string("换到「\u2068") + steps[i].next));
    EXPECT_TRUE(Contains(said[i + 1], steps[i].place));
  }
  // Once it plays, the browser says which line for a while.
  const QLabel* notice = window.browser()->notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(Contains(notice->text().toStdString(), "正在播放：\u2068好线"));
  EXPECT_EQ(notice->accessibleName(), notice->text());
  EXPECT_TRUE(window.browser()->rect().contains(notice->geometry()));
  EXPECT_GT(notice->geometry().center().y(), window.browser()->rect().center().y());
  EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }, 8000));

  // What was learnt: each line's verdict, the site's line, the plays.
  const PlayMemory& memory = lists->playMemory;
  EXPECT_EQ(memory.lineForSite("video.example"), plays.address);
  ASSERT_NE(memory.line(plays.address), nullptr);
  EXPECT_EQ(memory.line(plays.address)->verdict.kind, LineVerdictKind::Video);
  ASSERT_NE(memory.line(quiet.address), nullptr);
  EXPECT_EQ(memory.line(quiet.address)->verdict.kind, LineVerdictKind::NoVideo);
  ASSERT_NE(memory.line(missing.address), nullptr);
  EXPECT_EQ(memory.line(missing.address)->verdict.failure, LoadFailure::HttpStatus);
  ASSERT_EQ(memory.history().size(), 4u);
  EXPECT_TRUE(memory.history().back().played);
  EXPECT_EQ(memory.history().back().page, "http://www.video.example/v/1.html");
  EXPECT_EQ(memory.history().back().line, plays.address);

  // Another page of the same site goes to that line at once.
  started.clear();
  ASSERT_TRUE(press(window.universalPlayButton(), "http://video.example/v/2.html"));
  EXPECT_EQ(started, std::vector<std::string>{"好线"});
}

TEST_F(Switching, ANewPressEndsTheSwitchingAtOnce) {
  QGuiApplication::clipboard()->setText(QStringLiteral("http://video.example/v/1.html"));
  window.universalPlayButton()->click();
  // The quiet line waits for media: press another button meanwhile.
  ASSERT_TRUE(waitUntil([&] { return started.size() == 3; }));
  ASSERT_TRUE(press(window.backupPlayButton(), "http://video.example/v/1.html"));
  EXPECT_EQ(started.back(), "备用解析");
  pumpEvents(static_cast<int>(kSwitchAfter.count()) * 2);
  EXPECT_EQ(requestsFor("/plays/"), 0);
  EXPECT_EQ(started.size(), 4u);
  EXPECT_FALSE(controller->switching());
}

TEST_F(Switching, TheNextLineKeysWorkWhileThePageHasTheFocus) {
  ASSERT_TRUE(press(window.backupPlayButton(), "http://video.example/v/1.html"));
  ASSERT_EQ(controller->currentLine()->name, "备用解析");
  const std::vector<Line> order = controller->order();
  ASSERT_EQ(order.size(), 7u);
  window.browser()->setFocus();
  QWidget* page = window.browser()->focusProxy() ? window.browser()->focusProxy() : window.browser();
  ASSERT_TRUE(waitUntil([&] { return page->hasFocus(); }));

  started.clear();
  QSignalSpy finished(controller, &SwitchingController::finished);
  QTest::keyClick(page, Qt::Key_F8, Qt::ShiftModifier);
  ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 30000));
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front(), order.back().name);

  // The last line had no video and the switching went on around to the pressed line, which
  // plays: F8 goes on from there.
  ASSERT_EQ(controller->currentLine()->name, "备用解析");
  started.clear();
  finished.clear();
  QTest::keyClick(page, Qt::Key_F8);
  ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 30000));
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front(), order[1].name);
}

// A line started while another page still loads is judged by its own load: the engine may report
// only the end of such a load (by the address it ends at), or the other page's end in its place.
TEST_F(Switching, ALineStartedWhileAnotherLoadRunsIsJudgedByItsOwnLoad) {
  SetAutoSwitch(*lists, false);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/r/?url=";
  struct Case {
    const char* other;  // what loads when the line starts
    std::string line;
    LineVerdictKind kind;
    LoadFailure failure;
  };
  const Case cases[] = {
      {"about:blank", refused, LineVerdictKind::CannotOpen, LoadFailure::Refused},
      {"about:blank", url("/missing/?url="), LineVerdictKind::CannotOpen, LoadFailure::HttpStatus},
      {"about:blank", url("/hop/?url="), LineVerdictKind::Video, LoadFailure::None},
      {"/slow/", refused, LineVerdictKind::CannotOpen, LoadFailure::Refused},
      {"/slow/", url("/hop/?url="), LineVerdictKind::Video, LoadFailure::None},
  };
  int slowLoads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.other) + " then " + c.line);
    lists->playMemory = PlayMemory();
    SetAutoSwitch(*lists, false);
    if (std::string(c.other) == "/slow/") {
      window.browser()->setAddress(Gbk(url("/slow/")));
      ASSERT_TRUE(waitUntil([&] { return requestsFor("/slow/") == slowLoads + 1; }));
      ++slowLoads;
      pumpEvents(300);
    } else {
      // A new page whose load has started (the first in a new browser takes a while to end).
      QSignalSpy loadStarted(window.browser()->page(), &QWebEnginePage::loadStarted);
      window.browser()->setAddress(Gbk(c.other));
      ASSERT_TRUE(waitUntil([&] { return !loadStarted.isEmpty(); }));
    }
    QSignalSpy finished(controller, &SwitchingController::finished);
    controller->play(Gbk("http://video.example/v/1.html"), c.line);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 30000));
    const LineRecord* record = lists->playMemory.line(c.line);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->verdict.kind, c.kind);
    EXPECT_EQ(record->verdict.failure, c.failure);
  }
}

// When every line failed the browser says so and offers the line window; nothing is remembered
// of a site.
TEST_F(Switching, WhenEveryLineFailsTheBrowserSaysSoAndOffersTheLineWindow) {
  everyLineDead = true;
  QGuiApplication::clipboard()->setText(QStringLiteral("http://video.example/v/1.html"));
  QSignalSpy finished(controller, &SwitchingController::finished);
  window.universalPlayButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 30000));
  EXPECT_FALSE(finished.front().front().toBool());
  EXPECT_EQ(started.size(), 7u);
  const QLabel* notice = window.browser()->notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(Contains(notice->accessibleName().toStdString(), "所有线路都没有播放出视频"));
  EXPECT_TRUE(Contains(notice->accessibleName().toStdString(), "线路管理…"));
  EXPECT_TRUE(notice->text().contains(QStringLiteral("<a ")));
  EXPECT_EQ(lists->playMemory.lineForSite("video.example"), "");
}

// With switching off (the person's choice), a press plays its own line only and says nothing.
TEST_F(Switching, WithSwitchingOffAPressPlaysItsOwnLineOnly) {
  SetAutoSwitch(*lists, false);
  ASSERT_FALSE(AutoSwitchOn(*lists));
  ASSERT_TRUE(press(window.universalPlayButton(), "http://video.example/v/1.html"));
  pumpEvents(static_cast<int>(kSwitchAfter.count()) * 2);
  EXPECT_EQ(started, std::vector<std::string>{"拒绝线"});
  EXPECT_TRUE(!window.browser()->notice() || !window.browser()->notice()->isVisible());
  EXPECT_EQ(requestsFor("/missing/"), 0);
  // The line's failure is remembered all the same.
  const LineRecord* record = lists->playMemory.line(controller->currentLine()->address);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->verdict.failure, LoadFailure::Refused);
}

}  // namespace
}  // namespace zedade
