// The latest stream of a real browser, and handing it to an external player: a fake player on the
// test's own PATH records the arguments it was given, one per NUL-terminated record.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/bindings.h"
#include "config_test_support.h"
#include "message_box_answerer.h"
#include "page_server.h"
#include "platform/html_viewer.h"
#include "platform/request_watch.h"
#include "playback/external_player.h"
#include "playback/hand_over.h"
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

// A page as script-fed players make it: the master playlist, a media playlist and its segments
// fetched by script, the video element playing a blob: of the page's own.
constexpr char kScriptFedPage[] = R"(<video></video><script>
(async () => {
  document.querySelector('video').src = URL.createObjectURL(new MediaSource());
  await fetch('/hls/master.m3u8');
  await fetch('/hls/720/index.m3u8');
  for (let i = 0; i < 4; ++i) {
    await new Promise(done => {
      const request = new XMLHttpRequest();
      request.open('GET', '/hls/720/seg-' + i + '.ts');
      request.onloadend = done;
      request.send();
    });
  }
  document.title = 'fetched';
})();
</script>)";

// Two seconds of a 440 Hz tone: 8-bit mono PCM at 8000 samples a second, in a WAV file.
std::string Tone() {
  // 16000 one-byte samples at 8000 a second make two seconds.
  const uint32_t samples = 16000;
  std::string wav = "RIFF";
  // WAV stores its numbers little-endian, so add32(0x1234) appends the bytes 34 12 00 00.
  const auto add32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff); };
  const auto add16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff); };
  // The RIFF size counts everything after its own 8 bytes: 4 for WAVE, 24 for the fmt chunk, and 8
  // for the data header plus the samples, so 36 + 16000 = 16036.
  add32(36 + samples);
  wav += "WAVEfmt ";
  // The fmt chunk body is 16 bytes long.
  add32(16);
  add16(1);  // PCM
  add16(1);  // mono
  // The sample rate, then the byte rate: 8000 samples times 1 channel times 1 byte.
  add32(8000);
  add32(8000);
  // Block align of 1 byte, and 8 bits a sample.
  add16(1);
  add16(8);
  wav += "data";
  add32(samples);
  // A square wave whose level flips every 9 samples, so a period is 18 samples and 8000 / 18 is
  // about 444 Hz. 8-bit PCM is unsigned, so 128 is silence and the level swings between 68 and
  // 188.
  for (uint32_t i = 0; i < samples; ++i) wav += static_cast<char>(128 + ((i / 9) % 2 ? 60 : -60));
  return wav;
}

// The value of a script run in the page (the page's own world), once it has one.
QVariant Evaluate(QWebEnginePage* page, const QString& script) {
  std::optional<QVariant> result;
  page->runJavaScript(script, [&result](const QVariant& value) { result = value; });
  waitUntil([&] { return result.has_value(); });
  // An invalid QVariant comes back if no answer arrived in time.
  return result.value_or(QVariant());
}

class ExternalPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Serves each page the tests load; every answer is accepted.
    ASSERT_TRUE(server.start([](const standin::MiniHttpServer::Request& request, standin::MiniHttpServer::Response& response) {
      if (request.path == "/video.html") {
        // The video element's own source, which the first test expects as the latest stream.
        response.body = "<video src='/media/clip.mp4' preload='auto' muted></video>";
      } else if (request.path == "/script.html") {
        // A playlist fetched by script, with a query, for the first test's second row.
        response.body = "<script>fetch('/hls/list.m3u8?token=1').catch(() => {})</script>";
      } else if (request.path == "/mse.html") {
        response.body = kScriptFedPage;
      } else if (request.path == "/playing.html") {
        // Looping audio both in the page and in a srcdoc frame, so the hand-over test can check
        // that frames are paused too.
        response.body =
            "<audio id=a src='/tone.wav' loop></audio><iframe id=f srcdoc=\"<audio src='/tone.wav' loop></audio>\">"
            "</iframe>";
      } else if (request.path == "/tone.wav") {
        response.contentType = "audio/wav";
        response.body = Tone();
        // Range requests are answered for the tone.
        response.acceptRanges = true;
      } else {
        // Every other path, such as the clip, the playlists and the segments, gets 64 zero bytes.
        // The tests need the requests made, not playable media.
        response.contentType = "application/octet-stream";
        response.body = std::string(64, '\0');
      }
      return true;
    }));
  }

  // An absolute address on the test server.
  std::string url(const std::string& path) const { return server.url(path); }

  // A player that writes each of its arguments, NUL-terminated, to `output`.
  std::string fakePlayer(const std::string& name) {
    // The script writes to output.part and renames it when done, so a wait on output existing
    // never reads half a file. Each argument ends with a NUL, which no argument can contain, so
    // spaces, quotes and newlines survive.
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
    // Each record ends at a NUL. Bytes after the last NUL are not returned, and an empty or absent
    // file gives no arguments.
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    return arguments;
  }

  testing::PageServer server;
  TempFolder folder;
  // Declared after folder, so folder exists by the time this path is taken from it.
  std::string output = folder.file("arguments");
};

// Each row uses a fresh browser, which holds no stream before its first page. The stream records
// the page it came from and the browser's own agent, which contains "Mozilla/".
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
  // The address, page and agent carry shell quoting, $( ) and backticks. The player must receive
  // each of them as one argument, unchanged.
  const MediaStream stream{url("/a b;c$(touch " + pwned + ")'q\"`id`/v.m3u8"), url("/page?x=1&y=\"2\""),
                           "Agent/1.0 (X11; $(id))"};
  ASSERT_TRUE(StartExternalPlayer(fakePlayer("player"), stream));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  // Referrer, agent and window option come first, then "--", so the address after it is taken as
  // an address even if it began with a dash.
  EXPECT_EQ(recordedArguments(),
            (std::vector<std::string>{"--referrer=" + url("/page?x=1&y=\"2\""), "--user-agent=Agent/1.0 (X11; $(id))",
                                      "--force-window=immediate", "--",
                                      url("/a b;c$(touch " + pwned + ")'q\"`id`/v.m3u8")}));
  // No touch ran, so nothing in the address was run as a command.
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

// file:, data: and blob: addresses are refused without running the player and without any message
// box; only the web address after them reaches the player.
TEST_F(ExternalPlayer, ALocalStreamIsNeverHandedOver) {
  // Each run of this player adds its last argument as a line to `calls`.
  const std::string calls = folder.file("calls");
  // Appending with >> leaves one line per run, so any earlier run would show as an extra line.
  const std::string player =
      folder.write("bin/counting-player", "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\necho \"$last\" >> '" + calls + "'\n");
  ::chmod(player.c_str(), 0755);
  MessageBoxAnswerer answerer;
  for (const char* address : {"file:///etc/passwd", "data:video/mp4;base64,AAAA", "blob:http://127.0.0.1/1234"}) {
    EXPECT_FALSE(StartExternalPlayer(player, {address, url("/video.html"), "Agent"})) << address;
  }
  // A web stream started after them is the only one the player is given.
  ASSERT_TRUE(StartExternalPlayer(player, {url("/v.m3u8"), url("/video.html"), "Agent"}));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(calls); }));
  // Exactly one line: the web address.
  EXPECT_EQ(ReadWholeFile(calls), url("/v.m3u8") + "\n");
  EXPECT_TRUE(answerer.seen().empty());
}

// With PATH pointing at an empty folder, a bare player name cannot be found. The message names the
// player in curly quotes and says how to install it.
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
  // Three players exist but cannot run, and one does not exist. The first three expect one text
  // and the missing one another, each after the quoted path and a full-width colon.
  struct Row {
    const char* what;
    std::string player;
    const char* says;
  };
  // Written but never made executable.
  const std::string notExecutable = folder.write("bin/not-executable", "#!/bin/sh\nexit 0\n");
  // Nine bytes that start like an ELF file but are no program, made executable so the failure
  // comes from trying to run them.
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

// Spaces in both the folder and the file name; the path must still run as one program.
TEST_F(ExternalPlayer, APlayerPathWithSpacesRuns) {
  const MediaStream stream{url("/v.m3u8"), url("/video.html"), "Agent"};
  ASSERT_TRUE(StartExternalPlayer(fakePlayer("My Player/my player"), stream));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"--referrer=" + url("/video.html"), "--user-agent=Agent",
                                                            "--force-window=immediate", "--", url("/v.m3u8")}));
}

// The line menu's two entries follow the button's browser.
TEST_F(ExternalPlayer, TheMenuOffersTheStreamOnceTheBrowserHasSeenOne) {
  // This test builds its own window instead of using the HandOver fixture.
  Addresses addresses = Addresses::onHost("127.0.0.1:" + std::to_string(server.port()));
  addresses.externalPlayer = fakePlayer("player");
  StartLists lists(ButtonLinesOf(addresses));
  SubclassTable guarded;
  ui::MainWindow window;
  BindMainWindow(window, addresses, lists, guarded);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Opens the universal button's line menu with the menu key and maps its entries by their text;
  // OpenLineMenu gives the open menu, or null when none is open.
  const auto openMenu = [&] {
    QTest::keyClick(window.universalPlayButton(), Qt::Key_Menu);
    EXPECT_TRUE(waitUntil([&] { return OpenLineMenu(*window.universalPlayButton()) != nullptr; }));
    std::map<QString, QAction*> entries;
    for (QAction* action : OpenLineMenu(*window.universalPlayButton())->actions()) entries[action->text()] = action;
    return entries;
  };
  auto entries = openMenu();
  // Before the browser has seen any stream, both entries are disabled.
  EXPECT_FALSE(entries[QStringLiteral("用外部播放器播放")]->isEnabled());
  EXPECT_FALSE(entries[QStringLiteral("复制视频地址")]->isEnabled());
  OpenLineMenu(*window.universalPlayButton())->close();

  // Loading /video.html makes clip.mp4 the browser's latest stream.
  window.browser()->setAddress(url("/video.html"));
  ASSERT_TRUE(waitUntil([&] { return window.browser()->latestStream().has_value(); }));
  entries = openMenu();
  ASSERT_TRUE(entries[QStringLiteral("复制视频地址")]->isEnabled());
  // The copy entry puts the stream's address on the clipboard.
  entries[QStringLiteral("复制视频地址")]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), url("/media/clip.mp4"));
  OpenLineMenu(*window.universalPlayButton())->close();

  entries = openMenu();
  // The external-player entry runs the configured fake player, with the page as referrer and the
  // stream address last.
  entries[QStringLiteral("用外部播放器播放")]->trigger();
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(recordedArguments().back(), url("/media/clip.mp4"));
  EXPECT_EQ(recordedArguments().front(), "--referrer=" + url("/video.html"));
}

// The fixture's main window with its browser, and the universal button's line menu by the keyboard.
class HandOver : public ExternalPlayer {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the server must be running before its port can go into the
    // addresses.
    ExternalPlayer::SetUp();
    addresses = Addresses::onHost("127.0.0.1:" + std::to_string(server.port()));
    addresses.externalPlayer = fakePlayer("player");
    // Held by pointer because ButtonLinesOf needs the addresses, which are known only here.
    lists = std::make_unique<StartLists>(ButtonLinesOf(addresses));
    BindMainWindow(window, addresses, *lists, guarded);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Triggers the external-player entry, which must be enabled, and returns once the fake player
  // has written its arguments.
  void handOver() {
    QTest::keyClick(window.universalPlayButton(), Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*window.universalPlayButton()) != nullptr; }));
    for (QAction* action : OpenLineMenu(*window.universalPlayButton())->actions()) {
      if (action->text() == QStringLiteral("用外部播放器播放")) {
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
      }
    }
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(output); }));
  }

  Addresses addresses;
  std::unique_ptr<StartLists> lists;
  SubclassTable guarded;
  ui::MainWindow window;
};

// A page that feeds its video element by script: the player gets the master playlist, which it
// plays from the start, not the segment fetched last.
TEST_F(HandOver, AScriptFedPageHandsOverItsPlaylist) {
  QSignalSpy mediaRequests(window.browser()->requestWatch(), &RequestWatch::mediaRequested);
  window.browser()->setAddress(url("/mse.html"));
  ASSERT_TRUE(waitUntil([&] { return window.browser()->title() == QStringLiteral("fetched"); }));
  // The master playlist, the media playlist and four segments make at least six media requests.
  ASSERT_GE(mediaRequests.count(), 6);
  handOver();
  // The player gets the master playlist, not seg-3.ts fetched last, nor the blob: source.
  EXPECT_EQ(recordedArguments().back(), url("/hls/master.m3u8"));
}

// After the hand-over the page plays no more and sounds no more, its frames included; the browser
// says where the stream went. Another page has its sound again.
TEST_F(HandOver, ThePageIsPausedAndMutedAndTheBrowserSaysWhy) {
  QWebEnginePage* page = window.browser()->page();
  // Lets the audio start without a user gesture.
  page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  window.browser()->setAddress(url("/playing.html"));
  // Returns 'none' until the frame's audio exists, starts whichever element is paused, and reports
  // both paused states and whether each has advanced. The wait ends only once both are playing.
  const QString playing = QStringLiteral(
      "(() => { const a = document.getElementById('a'), b = document.getElementById('f').contentDocument"
      ".querySelector('audio'); if (!b) return 'none'; if (a.paused) a.play(); if (b.paused) b.play();"
      " return [a.paused, b.paused, a.currentTime > 0, b.currentTime > 0].join(); })()");
  ASSERT_TRUE(waitUntil([&] { return Evaluate(page, playing).toString() == "false,false,true,true"; }))
      << Evaluate(page, playing).toString().toStdString();
  EXPECT_FALSE(page->isAudioMuted());

  handOver();
  // The notice first: it goes after a few seconds.
  QLabel* notice = HandOverNotice(*window.browser());
  // The notice must show inside the browser's area, in its lower half, with the same text as its
  // accessible name.
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), QStringLiteral("已交给外部播放器"));
  EXPECT_EQ(notice->accessibleName(), notice->text());
  const QRect browserArea = window.browser()->rect();
  EXPECT_TRUE(browserArea.contains(notice->geometry()));
  EXPECT_GT(notice->geometry().center().y(), browserArea.center().y());
  // The page is muted as a whole, frames included.
  EXPECT_TRUE(page->isAudioMuted());
  const QString paused = QStringLiteral(
      "[document.getElementById('a').paused, document.getElementById('f').contentDocument"
      ".querySelector('audio').paused].join()");
  // Both elements end up paused, the frame's as well.
  EXPECT_TRUE(waitUntil([&] { return Evaluate(page, paused).toString() == "true,true"; }))
      << Evaluate(page, paused).toString().toStdString();

  // Loading another page gives back the sound and hides the notice.
  window.browser()->setAddress(url("/video.html"));
  EXPECT_TRUE(waitUntil([&] { return !page->isAudioMuted(); }));
  EXPECT_FALSE(notice->isVisible());
}

}  // namespace
}  // namespace zedade
