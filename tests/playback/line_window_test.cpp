// The line window against real files and real pages: changes to the personal list are written to
// its file at once, with its comments kept; import and export; and the check, whose verdicts come
// from loopback pages that start a media request, show no media, refuse, answer 404 or never
// answer (ended at the check's time limit, shortened here), at most two pages at a time, stoppable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineProfile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "config_test_support.h"
#include "page_server.h"
#include "platform/html_viewer.h"
#include "playback/line_check.h"
#include "playback/line_dialog.h"
#include "playback/line_window.h"
#include "qt_wait.h"
#include "raw_server.h"

namespace zedade {
namespace {

using testing::RawServer;
using testing::ReadWholeFile;
using testing::TempFolder;
using testing::waitUntil;

// A loopback port that nobody listens on: bound, then closed.
int refusedPort() {
  // The zeroed address has port 0, so bind lets the kernel pick a free loopback port, and
  // getsockname reads it back. After close nothing listens there, so a connection to that port is
  // refused for as long as no other socket takes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port comes back in network byte order; ntohs turns it into the plain number used in the
  // address.
  return ntohs(address.sin_port);
}

// Collects the text of column c from every row, top to bottom. Each cell is dereferenced, so every
// row must hold an item in that column.
QStringList column(const QTableWidget& table, int c) {
  QStringList texts;
  for (int r = 0; r < table.rowCount(); ++r) texts << table.item(r, c)->text();
  return texts;
}

// Each test gets a fresh page server, a temporary folder and the path of the list file. The window
// that open() makes is deleted in TearDown.
class LineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every path not given a status here is answered with the server's default status. Paths that
    // begin with /media/ get 64 zero bytes as application/octet-stream, which the check counts as
    // media, and any unlisted path gets a page without video.
    ASSERT_TRUE(server.start([this](const standin::MiniHttpServer::Request& request, standin::MiniHttpServer::Response& response) {
      if (request.path == "/video/") {
        // The video element asks for its source as soon as the page loads, so this page should
        // give the verdict with video.
        response.body = "<video src='/media/clip.mp4' preload='auto' muted></video>";
      } else if (request.path == "/fetch/") {
        // The media request is made by fetch 300 ms after load, with no video element, so a
        // verdict must also count requests made after the page has loaded.
        response.body = "<script>setTimeout(() => fetch('/media/list.m3u8'), 300)</script>";
      } else if (request.path == "/hostile/") {
        // The page tries a pop-up, a download through a link click, a jump to a local file and a
        // jump to a data page whose video points back at this server. The port is put in when the
        // page is served, because the data page needs an absolute address.
        response.body =
            "<a id=d href='/file.bin' download>x</a><script>"
            "window.open('/popup.html');"
            "document.getElementById('d').click();"
            "setTimeout(() => { location.href = 'file:///etc/passwd'; }, 100);"
            "setTimeout(() => { location.href = 'data:text/html,<video src=http://127.0.0.1:" +
            std::to_string(server.port()) +
            "/media/data.mp4 preload=auto>'; }, 200);"
            "</script>";
      } else if (request.path == "/file.bin") {
        // The attachment header makes the engine treat this answer as a download and not as a
        // page.
        response.contentType = "application/octet-stream";
        response.headers.emplace_back("Content-Disposition", "attachment; filename=file.bin");
        response.body = "bytes";
      } else if (request.path == "/missing/") {
        // A 404 that still carries an HTML body: the verdict must come from the status, not from
        // the page's content.
        response.status = 404;
        response.body = "<p>no such page</p>";
      } else if (request.path.rfind("/media/", 0) == 0) {
        response.contentType = "application/octet-stream";
        response.body = std::string(64, '\0');
      } else {
        response.body = "<p>a page without video</p>";
      }
      return true;
    }));
    // The list file sits under the temporary folder; open() writes it before the window reads it.
    path = folder.file("zedade/lines.conf");
  }
  void TearDown() override {
    // Deleting the open window also deletes the LineCheck it owns as a child. Deleting a null
    // pointer does nothing.
    delete LineWindow::current();
    // The check's finished pages go with deleteLater: they go now, not at the process's exit, when
    // the browser engine is being torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::string line(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path + "?url=";
  }

  // Writes the list file, builds the start lists from four button lines and the personal lines
  // read back from that file, then opens the window on them. The tests check lists after each
  // change, so the window works on this same object. emplace replaces whatever an earlier call put
  // there.
  LineWindow* open(const std::string& fileText, PlayMemory memory = PlayMemory()) {
    folder.write("zedade/lines.conf", fileText);
    const std::string plain = line("/plain/");
    // All four button lines point at /plain/, a page without video. They take table rows 0 to 3,
    // and the personal lines follow from row 4.
    lists.emplace(
        ButtonLines{{"万能解析", plain, {}}, {"备用解析", plain, {}}, {"暂时停用", plain, {}}, {"全网解析", plain, {}}},
        PersonalLines(ReadLinesFile(path)), std::make_shared<RequestFilter>());
    lists->playMemory = std::move(memory);
    LineWindow* window = LineWindow::Open({*lists, "http://v.example.com/start.html"});
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }

  // These are the request targets the server has recorded, each a path with its query.
  std::vector<std::string> received() const { return server.targets(); }

  testing::PageServer server;
  TempFolder folder;
  std::string path;
  std::optional<StartLists> lists;
};

TEST_F(LineWindowTest, EachChangeIsWrittenAtOnceKeepingTheComments) {
  const std::string a = line("/a/");
  const std::string b = line("/b/");
  // Each comment line sits directly above the line it belongs to.
  LineWindow* window = open("# my lines\nA = " + a + "\n# backup\nB = " + b + "\n");

  // The changing methods return no value on success and a problem text on failure, so EXPECT_FALSE
  // means the change was written.
  EXPECT_FALSE(window->addLine({"C", "https://c.example.org/{url}", std::nullopt}));
  EXPECT_EQ(ReadWholeFile(path),
            "# my lines\nA = " + a + "\n# backup\nB = " + b + "\nC = https://c.example.org/{url}\n");
  // Moving B up carries its "# backup" comment with it.
  EXPECT_FALSE(window->moveLine(1, -1));
  EXPECT_EQ(ReadWholeFile(path),
            "# backup\nB = " + b + "\n# my lines\nA = " + a + "\nC = https://c.example.org/{url}\n");
  // Row 2 of the personal list is C, which the edit renames and readdresses. Removing row 1 then
  // takes A but leaves "# my lines", which now sits above C2.
  EXPECT_FALSE(window->editLine(2, {"C2", "https://c.example.org/?v=", std::nullopt}));
  EXPECT_FALSE(window->removeLine(1));
  EXPECT_EQ(ReadWholeFile(path), "# backup\nB = " + b + "\n# my lines\nC2 = https://c.example.org/?v=\n");
  // The table lists the button lines first, then the personal lines in file order.
  EXPECT_EQ(column(*window->table(), 0), (QStringList{"万能解析", "备用解析", "暂时停用", "全网解析", "B", "C2"}));
  EXPECT_EQ(lists->personalLines.lines().size(), 2u);
}

TEST_F(LineWindowTest, ImportsNewNamesAndExportsTheList) {
  LineWindow* window = open("A = " + line("/a/") + "\n");
  const std::string source =
      folder.write("other.conf", "A = https://x.example.org/?v=\nN = https://n.example.org/?v=\nbad\n");
  const std::string report = window->importFrom(source);
  EXPECT_NE(report.find("导入 1 条线路"), std::string::npos) << report;
  EXPECT_NE(report.find("1 条名称已有"), std::string::npos) << report;
  EXPECT_NE(report.find("other.conf 第 3 行：不是“名称 = 地址”的格式，这一行跳过"), std::string::npos) << report;
  ASSERT_EQ(lists->personalLines.lines().size(), 2u);
  // An imported line is appended after the existing ones.
  EXPECT_EQ(lists->personalLines.lines()[1].name, "N");

  const std::string exported = folder.file("out/exported.conf");
  EXPECT_FALSE(window->exportTo(exported));
  // Reading the exported file back must give no problems and both lines in list order.
  const LinesFile back = ReadLinesFile(exported);
  EXPECT_TRUE(back.problems.empty());
  ASSERT_EQ(back.lines.size(), 2u);
  EXPECT_EQ(back.lines[0].address, line("/a/"));
  EXPECT_EQ(back.lines[1].address, "https://n.example.org/?v=");
}

TEST_F(LineWindowTest, AListThatCouldNotBeReadIsNeverOverwritten) {
  // The comment line pushes the file past kMaxLinesFileBytes, so reading it fails. Any later
  // change must then return a problem and leave the file byte for byte as it was.
  const std::string large = "A = " + line("/a/") + "\n#" + std::string(kMaxLinesFileBytes, 'x') + "\n";
  LineWindow* window = open(large);
  const std::optional<std::string> problem = window->addLine({"C", "https://c.example.org/?v=", std::nullopt});
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("不会覆盖"), std::string::npos) << *problem;
  EXPECT_EQ(ReadWholeFile(path), large);
}

TEST_F(LineWindowTest, TheDialogTakesOnlyAValidNewLine) {
  // The dialog starts from an empty Line, with "A" as a taken name. The OK button stays disabled
  // until both boxes hold a valid new line.
  LineDialog dialog(nullptr, Line{}, {"A"});
  EXPECT_FALSE(dialog.okButton()->isEnabled());
  dialog.nameBox()->setText(QStringLiteral("A"));
  dialog.addressBox()->setText(QStringLiteral("https://x.example.org/?v="));
  EXPECT_FALSE(dialog.okButton()->isEnabled()) << "the name is taken";
  dialog.nameBox()->setText(QStringLiteral("新线"));
  // An address whose scheme is not http or https is refused, and the problem text names http.
  dialog.addressBox()->setText(QStringLiteral("ftp://x.example.org/?v="));
  EXPECT_FALSE(dialog.okButton()->isEnabled());
  EXPECT_TRUE(dialog.problemText().contains(QStringLiteral("http")));
  // line() returns the address without the surrounding spaces, and the {url} form is accepted as
  // well as a trailing query.
  dialog.addressBox()->setText(QStringLiteral(" https://x.example.org/{url} "));
  EXPECT_TRUE(dialog.okButton()->isEnabled()) << dialog.problemText().toStdString();
  EXPECT_EQ(dialog.line().address, "https://x.example.org/{url}");
}

TEST_F(LineWindowTest, CheckShowsEachVerdictAsItArrivesWorkingLinesFirst) {
  RawServer neverAnswers(nullptr);  // listens, never accepts
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/?url=";
  const std::string silentLine = neverAnswers.url("/?url=");
  LineWindow* window =
      open("空页 = " + line("/plain/") + "\n无应答 = " + silentLine + "\n视频 = " + line("/video/") +
           "\n拒绝 = " + refused + "\n抓取 = " + line("/fetch/") + "\n丢失 = " + line("/missing/") + "\n");
  // The check appends the clipboard's address to each line, so a page address is put on the
  // clipboard first.
  QGuiApplication::clipboard()->setText(QStringLiteral("http://v.example.com/clip.html?id=7"));
  LineCheck* check = window->findChild<LineCheck*>();
  ASSERT_NE(check, nullptr);
  const LineCheck::Limits limits{std::chrono::seconds(6), std::chrono::seconds(3)};
  // Shorter limits keep the never-answering line's timeout within the test's wait.
  check->setLimits(limits);

  QElapsedTimer clock;
  clock.start();
  window->checkButton()->click();
  EXPECT_EQ(window->checkButton()->text(), QStringLiteral("停止检测"));
  // mostPages keeps the highest count of open pages seen at any poll. silentEndedAt keeps the
  // elapsed milliseconds at which the silent line first shows a verdict.
  int mostPages = 0;
  qint64 silentEndedAt = -1;
  // waitUntil polls the condition for up to 120000 ms and returns false if that time runs out.
  const bool done = waitUntil(
      [&] {
        mostPages = std::max(mostPages, check->openPages());
        if (silentEndedAt < 0 && !window->verdictTextOf(QStringLiteral("无应答")).isEmpty())
          silentEndedAt = clock.elapsed();
        return !check->running();
      },
      120000);
  ASSERT_TRUE(done);
  // EQ and not LE: the peak must reach kAtOnce, which shows pages ran side by side, and must never
  // pass it.
  EXPECT_EQ(mostPages, LineCheck::kAtOnce) << "two pages at a time, never more";
  EXPECT_EQ(window->checkButton()->text(), QStringLiteral("检测"));

  EXPECT_EQ(window->verdictTextOf(QStringLiteral("视频")).toStdString(), "有视频");
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("抓取")).toStdString(), "有视频");
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("空页")).toStdString(), "能打开，没有视频");
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("拒绝")).toStdString(), "打不开：连接被拒绝");
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("丢失")).toStdString(), "打不开：HTTP 404");
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("无应答")).toStdString(), "打不开：超时");
  EXPECT_GE(silentEndedAt, limits.page.count()) << "a line that never answers is given its whole time limit";

  // Working lines first, then pages without video, then lines that do not open.
  const QStringList verdicts = column(*window->table(), 2);
  // 4 button rows plus 6 personal lines make 10 rows.
  ASSERT_EQ(verdicts.size(), 10);
  // After the check the table is sorted. Rows 0 and 1 are the two video lines. Rows 2 to 6 are the
  // four buttons on /plain/ plus 空页. Rows 7 to 9 are the three lines that do not open.
  EXPECT_EQ(verdicts.mid(0, 2).join(u'|').toStdString(), "有视频|有视频");
  for (int r = 2; r < 7; ++r) EXPECT_EQ(verdicts[r].toStdString(), "能打开，没有视频") << r;
  for (int r = 7; r < 10; ++r) EXPECT_TRUE(verdicts[r].startsWith(QStringLiteral("打不开："))) << r;

  // Every line was given the clipboard's address.
  const std::vector<std::string> got = received();
  // The clipboard's address follows "?url=" as it is, unencoded, as this target shows.
  EXPECT_NE(std::find(got.begin(), got.end(), "/video/?url=http://v.example.com/clip.html?id=7"), got.end());
  // The screenshot is for a person to look at; nothing compares it.
  window->grab().save(QStringLiteral("line_window_checked.png"));
}

// A check page is as hostile as any: it opens no pop-up, leaves the web for nothing, and writes no
// download.
TEST_F(LineWindowTest, CheckPagesOpenNoPopupsStayOnTheWebAndDownloadNothing) {
  // Downloads are pointed at an empty folder, so any download that gets written would show up as
  // an entry in it.
  const QString downloads = QString::fromStdString(folder.file("downloads"));
  QDir().mkpath(downloads);
  HtmlViewer::sharedProfile()->setDownloadPath(downloads);
  // A bare LineCheck with no window, checking one line numbered 1.
  LineCheck check;
  std::optional<LineVerdict> verdict;
  QObject::connect(&check, &LineCheck::lineChecked, [&](int, LineVerdict v) { verdict = v; });
  // A pop-up would add a top-level widget and raise this count.
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
  check.start({{1, line("/hostile/") + "http://v.example.com/a.html"}});
  ASSERT_TRUE(waitUntil([&] { return verdict.has_value(); }, 30000));
  EXPECT_EQ(VerdictText(*verdict), "能打开，没有视频");
  const std::vector<std::string> got = received();
  EXPECT_EQ(std::find(got.begin(), got.end(), "/popup.html"), got.end());
  // /media/data.mp4 could only be requested from the data page.
  EXPECT_EQ(std::find(got.begin(), got.end(), "/media/data.mp4"), got.end());
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
  EXPECT_TRUE(QDir(downloads).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(LineWindowTest, ACheckCanBeStoppedAndTheWindowAnswersMeanwhile) {
  RawServer neverAnswers(nullptr);
  LineWindow* window = open("甲 = " + neverAnswers.url("/a/?url=") + "\n乙 = " + neverAnswers.url("/b/?url=") + "\n");
  QGuiApplication::clipboard()->clear();
  LineCheck* check = window->findChild<LineCheck*>();
  window->checkButton()->click();
  // Neither line ever answers, so both pages stay open until the check is stopped. Seeing two open
  // shows the check is mid-run.
  ASSERT_TRUE(waitUntil([&] { return check->openPages() == 2; }));
  // The window keeps working while pages load: a line is added and written.
  EXPECT_FALSE(window->addLine({"丙", "https://c.example.org/?v=", std::nullopt}));
  EXPECT_NE(ReadWholeFile(path).find("丙 = https://c.example.org/?v="), std::string::npos);

  // A second click stops the check. The state is settled by the time click() returns, as the
  // checks that follow run without waiting.
  window->checkButton()->click();
  EXPECT_FALSE(check->running());
  EXPECT_EQ(check->openPages(), 0);
  EXPECT_EQ(window->checkButton()->text(), QStringLiteral("检测"));
  // No row may still show the "检测中" or "等待" text left over from the stopped check.
  for (const QString& text : column(*window->table(), 2)) {
    EXPECT_FALSE(text.startsWith(QStringLiteral("检测中")) || text.startsWith(QStringLiteral("等待")))
        << text.toStdString();
  }
}

// Whether `text` holds a word of two or more ASCII letters outside addresses, file names and key
// names: a word in an address or a path (its piece holds '/', '.' or '?'), or "{url}", is theirs.
bool holdsEnglishWord(const QString& text) {
  // Splits on whitespace and Chinese punctuation, so each piece is a word or a token. For example,
  // "导入 1 条线路" gives three pieces, none of them holding an ASCII letter.
  for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[\\s，。：；、（）“”]+")), Qt::SkipEmptyParts)) {
    if (piece.contains(u'/') || piece.contains(u'.') || piece.contains(u'?') || piece.contains(QStringLiteral("{url}"))) {
      continue;
    }
    // run counts consecutive ASCII letters, and any other character, digits included, resets it.
    // So "HTTP" counts as a word once its second letter is reached, while "a1b" never does.
    int run = 0;
    for (const QChar c : piece) {
      // The < 0x80 test keeps this to ASCII; isLetter alone would also count Chinese characters.
      run = c.unicode() < 0x80 && c.isLetter() ? run + 1 : 0;
      if (run >= 2) return true;
    }
  }
  return false;
}

// What a person reads in `widget` and the controls in it.
QStringList visibleTexts(QWidget* widget) {
  // Takes the title, the visible labels and buttons, every line box's placeholder (visible or
  // not), each table's headers and the table's third column. Empty strings are dropped.
  QStringList texts{widget->windowTitle()};
  for (QLabel* label : widget->findChildren<QLabel*>()) {
    if (label->isVisible()) texts << label->text();
  }
  for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
    if (button->isVisible()) texts << button->text();
  }
  for (QLineEdit* box : widget->findChildren<QLineEdit*>()) texts << box->placeholderText();
  for (QTableWidget* table : widget->findChildren<QTableWidget*>()) {
    // Each header item is dereferenced, so every column must have one.
    for (int c = 0; c < table->columnCount(); ++c) texts << table->horizontalHeaderItem(c)->text();
    texts << column(*table, 2);
  }
  texts.removeAll(QString());
  return texts;
}

// Runs `inside` on the modal dialog or box that `open` brings up, once it shows; it must close it.
template <typename Modal>
bool onModal(const std::function<void()>& open, const std::function<void(Modal*)>& inside) {
  // open() blocks inside the modal's own event loop, but the timer keeps firing there. It finds
  // the active modal of type Modal and runs inside on it once. inside must close the modal, or
  // open() never returns.
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
    // seen stops a second run on the same modal while it is closing.
    if (!modal || !modal->isVisible() || seen) return;
    seen = true;
    inside(modal);
  });
  poll.start(20);
  open();
  // false means no visible modal of that type appeared before open() returned.
  return seen;
}

TEST_F(LineWindowTest, TabWalksTheButtonsInReadingOrderAndReturnPressesTheFocusedOne) {
  LineWindow* window = open("A = " + line("/a/") + "\n");
  // Keyboard focus only reaches an active window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->table()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return window->table()->hasFocus(); }));

  QStringList walked;
  // Nine Tabs pass the eight buttons and come back to the table, which shows that the order wraps
  // around.
  for (int i = 0; i < 9; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    // Labels whatever has focus: a button by its text, the table as "表格", anything else as "?", so
    // a stray focus widget fails the comparison.
    walked << (button ? button->text() : QApplication::focusWidget() == window->table() ? QStringLiteral("表格")
                                                                                       : QStringLiteral("?"));
  }
  EXPECT_EQ(walked, (QStringList{"添加…", "编辑…", "删除", "上移", "下移", "导入…", "导出…", "检测", "表格"}));
  // The focused button is marked whatever the style draws.
  EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("QPushButton:focus")));

  // Return on 添加… opens the dialog, whose texts are Chinese and whose buttons are 确定/取消.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("添加…"));
  QStringList dialogTexts;
  // Return on the focused button opens the dialog as a modal. The callback reads its texts and
  // rejects it, so the key click can return.
  const bool opened = onModal<LineDialog>([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
                                          [&](LineDialog* dialog) {
                                            dialogTexts = visibleTexts(dialog);
                                            dialog->reject();
                                          });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(dialogTexts.contains(QStringLiteral("确定")) && dialogTexts.contains(QStringLiteral("取消")))
      << dialogTexts.join(u'|').toStdString();

  // F2 edits the selected personal line, Delete removes it, Escape closes the window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->table()->setFocus();
  // Row 4 is the first personal line, A, after the four button rows.
  window->table()->selectRow(4);
  EXPECT_TRUE(onModal<LineDialog>([&] { QTest::keyClick(window->table(), Qt::Key_F2); },
                                  [](LineDialog* dialog) {
                                    EXPECT_EQ(dialog->nameBox()->text(), QStringLiteral("A"));
                                    dialog->reject();
                                  }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->table()->setFocus();
  window->table()->selectRow(4);
  // The list is checked right after the key, so Delete removes A from the shared lists at once.
  QTest::keyClick(window->table(), Qt::Key_Delete);
  EXPECT_TRUE(lists->personalLines.lines().empty());
  // QPointer becomes null when the window is destroyed, so the wait can see that Escape deleted
  // it; a raw pointer would dangle.
  QPointer<LineWindow> closing = window;
  QTest::keyClick(window->table(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
}

TEST_F(LineWindowTest, EveryTextOfTheWindowItsDialogAndItsBoxesIsChinese) {
  // A file that holds only a comment gives an empty personal list, and the empty window shows a
  // hint with the {url} form.
  LineWindow* window = open("# nothing yet\n");
  QStringList texts = visibleTexts(window);
  EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("{url}"))) << "the empty window shows the {url} form";

  // The dialog with each kind of mistake, a button's name among them.
  LineDialog dialog(window, Line{}, {"A"}, {"万能解析", "备用解析", "暂时停用", "全网解析"});
  dialog.show();
  // Each pair must leave the OK button disabled: an empty name, a name starting with #, a taken
  // name, a button's name, an ftp address, a bare https address, {url} twice, and a port out of
  // range.
  for (const auto& [name, address] : std::vector<std::pair<QString, QString>>{
           {"", ""}, {"#x", ""}, {"A", ""}, {"全网解析", "https://x.example.org/?v="}, {"新", "ftp://x.example.org/"},
           {"新", "https://x.example.org/"}, {"新", "https://x.example.org/{url}/{url}"}, {"新", "https://x:99999/?v="}}) {
    dialog.nameBox()->setText(name);
    dialog.addressBox()->setText(address);
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << name.toStdString() << " " << address.toStdString();
    texts << visibleTexts(&dialog);
  }
  dialog.nameBox()->setText(QStringLiteral("全网解析"));
  EXPECT_TRUE(dialog.problemText().contains(QStringLiteral("播放按钮"))) << dialog.problemText().toStdString();
  dialog.close();

  // The boxes: the import's report, and a change that cannot be written.
  const std::string source = folder.write("other.conf", "万能解析 = https://x.example.org/?v=\nbad\n");
  // Neither entry is taken: the first uses a button's name and the second is malformed.
  texts << QString::fromStdString(window->importFrom(source));
  EXPECT_TRUE(lists->personalLines.lines().empty()) << "a button's name is not imported";
  // Row 7 does not exist in the empty list, so both calls return problem texts, which join the
  // language check. value_or("") covers a call that returns none.
  texts << QString::fromStdString(window->removeLine(7).value_or("")) << QString::fromStdString(window->editLine(7, {}).value_or(""));

  for (const QString& text : texts) EXPECT_FALSE(holdsEnglishWord(text)) << text.toStdString();
}

TEST_F(LineWindowTest, RememberedVerdictsShowAfterAStartAndACheckIsRemembered) {
  const std::string a = line("/video/");
  // A check of an earlier run, remembered.
  PlayMemory memory;
  // The default memory takes the record — a video verdict, time 1, no time to media — and returns
  // no problem.
  ASSERT_FALSE(memory.noteVerdict(a, {LineVerdict{LineVerdictKind::Video}, 1, {}}));
  LineWindow* window = open("甲 = " + a + "\n", std::move(memory));
  // The remembered verdict shows before any check has run.
  EXPECT_EQ(window->verdictTextOf(QStringLiteral("甲")), QStringLiteral("有视频"));

  QGuiApplication::clipboard()->setText(QStringLiteral("http://v.example.com/clip.html?id=7"));
  // Replacing the memory drops the earlier record, so a record found afterwards can only come from
  // this check, and its time must be later than the remembered 1.
  lists->playMemory = PlayMemory();
  window->checkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !window->findChild<LineCheck*>()->running(); }, 60000));
  const LineRecord* record = lists->playMemory.line(a);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->verdict.kind, LineVerdictKind::Video);
  EXPECT_GT(record->when, 1);
}

}  // namespace
}  // namespace zedade
