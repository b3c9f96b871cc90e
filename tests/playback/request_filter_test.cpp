// The request filter and the permissions in a real browser: a blocked sub-resource is never
// requested, a blocked page shows the program's short page naming the host and its list, the line
// check counts what was blocked, and every permission a page asks for is refused without asking.
#include <gtest/gtest.h>

#include <QTest>
#include <QWebEnginePage>

#include <memory>

#include "config/blocked_hosts.h"
#include "page_server.h"
#include "platform/host_filter.h"
#include "platform/html_viewer.h"
#include "platform/request_watch.h"
#include "playback/line_check.h"
#include "qt_wait.h"

namespace zedade {
namespace {

using testing::waitUntil;

class RequestFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start([this](const standin::MiniHttpServer::Request& request, standin::MiniHttpServer::Response& response) {
      if (request.path == "/with-ad.html") {
        response.body = "<video src='/media/clip.mp4' preload='auto' muted></video><img src='http://ad.localhost:" +
                        std::to_string(server.port()) + "/ad.png'><img src='/ok.png'>";
      } else if (request.path == "/opener.html") {
        response.body =
            "<body style='margin:0'><button style='position:absolute;left:0;top:0;width:100%;height:100%'"
            " onclick=\"window.clicks = 1; window.open('http://pop.localhost:" +
            std::to_string(server.port()) + "/popup.html')\">play</button></body>";
      } else if (request.path == "/permissions.html") {
        response.body =
            "<script>"
            "const report = (what, how) => fetch('/result/' + what + '/' + how);"
            "Notification.requestPermission().then(r => report('notifications', r));"
            "navigator.geolocation.getCurrentPosition(() => report('geolocation', 'granted'),"
            "  e => report('geolocation', 'refused'));"
            "navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(() => report('media', 'granted'),"
            "  () => report('media', 'refused'));"
            "navigator.clipboard.readText().then(() => report('clipboard', 'granted'),"
            "  () => report('clipboard', 'refused'));"
            "</script>";
      } else {
        response.contentType = "application/octet-stream";
        response.body = std::string(64, '\0');
      }
      return true;
    }));
    auto blocking = std::make_shared<zedade::RequestFilter>();
    blocking->hosts.add("localhost", HostList::User);
    blocking->blockedPageHtml = [](std::string_view host, HostList list) {
      return BlockedPageHtml(host, list, "/home/someone/.config/zedade/blocked-hosts.conf");
    };
    filter = std::move(blocking);
  }

  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return server.url(path, host);
  }
  bool received(const std::string& target) const { return server.received(target); }

  testing::PageServer server;
  std::shared_ptr<const zedade::RequestFilter> filter;  // the type, not this fixture
};

TEST_F(RequestFilter, ABlockedImageIsNeverRequested) {
  HtmlViewer browser;
  browser.setRequestFilter(filter);
  browser.setAddress(url("/with-ad.html"));
  // The watch counts the image when it stops it, before any byte is sent: once counted, it never comes.
  ASSERT_TRUE(waitUntil([&] { return received("/ok.png") && browser.requestWatch()->blockedRequests() >= 1; }));
  EXPECT_FALSE(received("/ad.png"));
}

TEST_F(RequestFilter, ABlockedPageShowsTheProgramsPageNamingHostAndList) {
  HtmlViewer browser;
  browser.setRequestFilter(filter);
  browser.setAddress(url("/page.html", "www.localhost"));
  ASSERT_TRUE(waitUntil([&] { return browser.title() == QStringLiteral("已拦截：www.localhost"); }))
      << browser.title().toStdString();
  QString html;
  browser.page()->toHtml([&](const QString& text) { html = text; });
  ASSERT_TRUE(waitUntil([&] { return !html.isEmpty(); }));
  // The list's whole path and how to let the host through.
  EXPECT_TRUE(html.contains(QStringLiteral("/home/someone/.config/zedade/blocked-hosts.conf"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("要放行它，删去文件中的这一行"))) << html.toStdString();
  EXPECT_FALSE(received("/page.html"));
}

TEST_F(RequestFilter, ABlockedPopupShowsTheProgramsPage) {
  HtmlViewer browser;
  browser.setRequestFilter(filter);
  browser.resize(400, 300);
  browser.show();
  QWidget* popup = nullptr;
  QObject::connect(&browser, &HtmlViewer::popupOpened, [&](QWidget* window) { popup = window; });
  browser.setAddress(url("/opener.html"));
  ASSERT_TRUE(waitUntil([&] {
    return browser.focusProxy() && browser.title() == QStringLiteral("127.0.0.1:") + QString::number(server.port()) +
                                                          QStringLiteral("/opener.html");
  }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  // A click that reaches the page before it takes input is lost (on a busy machine, now and then):
  // the click is repeated while no pop-up has come.
  for (int tries = 0; tries < 5 && !popup; ++tries) {
    QTest::mouseClick(browser.focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
    waitUntil([&] { return popup != nullptr; }, 3000);
  }
  ASSERT_NE(popup, nullptr) << "no click opened the pop-up";
  auto* view = qobject_cast<HtmlViewer*>(popup);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(waitUntil([&] { return view->title() == QStringLiteral("已拦截：pop.localhost"); }))
      << view->title().toStdString();
  EXPECT_FALSE(received("/popup.html"));
  delete popup;
}

TEST_F(RequestFilter, TheLineCheckCountsBlockedRequests) {
  LineCheck check;
  check.setRequestFilter(filter);
  std::vector<LineVerdict> verdicts;
  QObject::connect(&check, &LineCheck::lineChecked, [&](int, LineVerdict verdict) { verdicts.push_back(verdict); });
  check.start({{1, url("/with-ad.html")}, {2, url("/with-ad.html", "localhost")}});
  ASSERT_TRUE(waitUntil([&] { return verdicts.size() == 2; }, 30000));
  std::vector<std::string> texts;
  for (const LineVerdict& verdict : verdicts) texts.push_back(VerdictText(verdict));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"打不开：已拦截", "有视频（拦截 1 个请求）"}));
}

TEST_F(RequestFilter, EveryPermissionIsRefusedWithoutAsking) {
  HtmlViewer browser;
  browser.setRequestFilter(filter);
  browser.setAddress(url("/permissions.html"));
  // The engine of Debian 12 answers a location request of a refused page with silence, so location
  // is checked only for never being granted.
  for (const char* result : {"/result/notifications/denied", "/result/media/refused", "/result/clipboard/refused"}) {
    EXPECT_TRUE(waitUntil([&] { return received(result); })) << result;
  }
  for (const char* result : {"/result/notifications/granted", "/result/geolocation/granted", "/result/media/granted",
                             "/result/clipboard/granted"}) {
    EXPECT_FALSE(received(result)) << result;
  }
}

}  // namespace
}  // namespace zedade
