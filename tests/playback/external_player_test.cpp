// The latest stream of a real browser, and handing it to an external player: a fake player on the
// test's own PATH records the arguments it was given, one per NUL-terminated record.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/bindings.h"
#include "config_test_support.h"
#include "message_box_answerer.h"
#include "mini_http_server.h"
#include "platform/html_viewer.h"
#include "playback/external_player.h"
#include "playback/line_menu.h"
#include "playback/player_launch.h"
#include "qt_wait.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::MessageBoxAnswerer;
using testing::ReadWholeFile;
using testing::TempFolder;
using testing::waitUntil;

class ExternalPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    server.handle([](const standin::MiniHttpServer::Request& request, standin::MiniHttpServer::Response& response) {
      if (request.path == "/video.html") {
        response.body = "<video src='/media/clip.mp4' preload='auto' muted></video>";
      } else if (request.path == "/script.html") {
        response.body = "<script>fetch('/hls/list.m3u8?token=1').catch(() => {})</script>";
      } else {
        response.contentType = "application/octet-stream";
        response.body = std::string(64, '\0');
      }
      return true;
    });
    ASSERT_GT(server.listen(0), 0);
    server.start();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

  // A player that writes each of its arguments, NUL-terminated, to `output`.
  std::string fakePlayer(const std::string& name) {
    const std::string path =
        folder.write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + output +
                                        ".part' && mv '" + output + ".part' '" + output + "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  std::vector<std::string> recordedArguments() const {
    const std::string bytes = ReadWholeFile(output);
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    return arguments;
  }

  standin::MiniHttpServer server;
  TempFolder folder;
  std::string output = folder.file("arguments");
};

TEST_F(ExternalPlayer, TheBrowserRemembersItsLatestStreamWithItsPage) {
  struct Row {
    const char* page;
    const char* stream;
  };
  for (const Row& row : {Row{"/video.html", "/media/clip.mp4"}, Row{"/script.html", "/hls/list.m3u8?token=1"}}) {
    HtmlViewer browser;
    EXPECT_FALSE(browser.latestStream());
    browser.setAddress(url(row.page));
    ASSERT_TRUE(waitUntil([&] { return browser.latestStream().has_value(); })) << row.page;
    const MediaStream& stream = *browser.latestStream();
    EXPECT_EQ(stream.url, url(row.stream));
    EXPECT_EQ(stream.page, url(row.page));
    EXPECT_NE(stream.userAgent.find("Mozilla/"), std::string::npos) << stream.userAgent;
  }
}

TEST_F(ExternalPlayer, EachArgumentArrivesWholeWithoutAShell) {
  const std::string pwned = folder.file("pwned");
  const MediaStream stream{url("/a b;c$(touch " + pwned + ")'q\"`id`/v.m3u8"), url("/page?x=1&y=\"2\""),
                           "Agent/1.0 (X11; $(id))"};
  ASSERT_TRUE(StartExternalPlayer(fakePlayer("player"), stream));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(recordedArguments(), ExternalPlayerArguments(stream));
  EXPECT_EQ(recordedArguments(),
            (std::vector<std::string>{"--referrer=" + stream.page, "--user-agent=" + stream.userAgent,
                                      "--force-window=immediate", "--", stream.url}));
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(ExternalPlayer, ALocalStreamIsNeverHandedOver) {
  const std::string player = fakePlayer("player");
  MessageBoxAnswerer answerer;
  for (const char* address : {"file:///etc/passwd", "data:video/mp4;base64,AAAA", "blob:http://127.0.0.1/1234"}) {
    EXPECT_FALSE(StartExternalPlayer(player, {address, url("/video.html"), "Agent"})) << address;
  }
  testing::pumpEvents(300);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(ExternalPlayer, AMissingPlayerIsNamedWithHowToGetIt) {
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::filesystem::create_directories(folder.file("empty"));
  ::setenv("PATH", folder.file("empty").c_str(), 1);
  MessageBoxAnswerer answerer;
  const bool started = StartExternalPlayer("mpv", {url("/v.m3u8"), url("/video.html"), "Agent"});
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(started);
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_NE(answerer.seen()[0].text.find("“mpv”"), std::string::npos) << answerer.seen()[0].text;
  EXPECT_NE(answerer.seen()[0].text.find("sudo apt install mpv"), std::string::npos);
}

// A player file that is there but cannot be run is not called missing.
TEST_F(ExternalPlayer, APlayerThatCannotRunIsToldApartFromAMissingOne) {
  struct Row {
    const char* what;
    std::string player;
    const char* says;
  };
  const std::string notExecutable = folder.write("bin/not-executable", "#!/bin/sh\nexit 0\n");
  const std::string noProgram = folder.write("bin/no-program", std::string("\x7f" "ELF\x01junk", 9));
  ::chmod(noProgram.c_str(), 0755);
  std::filesystem::create_directories(folder.file("bin/a folder"));
  const Row rows[] = {
      {"no execute permission", notExecutable, "不能运行这个程序"},
      {"executable but no program", noProgram, "不能运行这个程序"},
      {"a folder", folder.file("bin/a folder"), "不能运行这个程序"},
      {"no such file", folder.file("bin/none"), "找不到这个程序"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(StartExternalPlayer(row.player, {url("/v.m3u8"), url("/video.html"), "Agent"}));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_NE(answerer.seen()[0].text.find("“" + row.player + "”：" + row.says), std::string::npos)
        << answerer.seen()[0].text;
  }
}

TEST_F(ExternalPlayer, APlayerPathWithSpacesRuns) {
  const MediaStream stream{url("/v.m3u8"), url("/video.html"), "Agent"};
  ASSERT_TRUE(StartExternalPlayer(fakePlayer("My Player/my player"), stream));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(recordedArguments(), ExternalPlayerArguments(stream));
}

// The line menu's two entries follow the button's browser.
TEST_F(ExternalPlayer, TheMenuOffersTheStreamOnceTheBrowserHasSeenOne) {
  Addresses addresses = Addresses::onHost("127.0.0.1:" + std::to_string(server.port()));
  addresses.externalPlayer = fakePlayer("player");
  StartLists lists(ButtonLinesOf(addresses));
  SubclassTable guarded;
  ui::MainWindow window;
  BindMainWindow(window, addresses, lists, guarded);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto openMenu = [&] {
    QTest::keyClick(window.universalPlayButton(), Qt::Key_Menu);
    EXPECT_TRUE(waitUntil([&] { return OpenLineMenu(*window.universalPlayButton()) != nullptr; }));
    std::map<QString, QAction*> entries;
    for (QAction* action : OpenLineMenu(*window.universalPlayButton())->actions()) entries[action->text()] = action;
    return entries;
  };
  auto entries = openMenu();
  EXPECT_FALSE(entries[QStringLiteral("用外部播放器播放")]->isEnabled());
  EXPECT_FALSE(entries[QStringLiteral("复制视频地址")]->isEnabled());
  OpenLineMenu(*window.universalPlayButton())->close();

  window.browser()->setAddress(url("/video.html"));
  ASSERT_TRUE(waitUntil([&] { return window.browser()->latestStream().has_value(); }));
  entries = openMenu();
  ASSERT_TRUE(entries[QStringLiteral("复制视频地址")]->isEnabled());
  entries[QStringLiteral("复制视频地址")]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), url("/media/clip.mp4"));
  OpenLineMenu(*window.universalPlayButton())->close();

  entries = openMenu();
  entries[QStringLiteral("用外部播放器播放")]->trigger();
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(recordedArguments().back(), url("/media/clip.mp4"));
  EXPECT_EQ(recordedArguments().front(), "--referrer=" + url("/video.html"));
}

}  // namespace
}  // namespace zedade
