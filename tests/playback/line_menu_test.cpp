// The line menu on the play buttons of the real windows: its entries and their order, a choice
// playing the clipboard's address through the chosen line in the button's own browser, and the
// ways to open it (a right press, the Menu key, Shift+F10). Saves pictures of the menu and of the
// line window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/bindings.h"
#include "config_test_support.h"
#include "platform/html_viewer.h"
#include "platform/shown_name.h"
#include "playback/line_menu.h"
#include "playback/line_window.h"
#include "qt_wait.h"
#include "recording_server.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::RecordingSite;
using testing::TempFolder;
using testing::waitUntil;

// The page carries a query with '&', so the tests see it put into a line's address as it stands.
const std::string kPage = "http://v.example.com/show/1.html?a=1&b=2";

// Separators become "---", so a whole menu, structure included, compares as one list.
QStringList entriesOf(const QMenu& menu) {
  QStringList entries;
  for (const QAction* action : menu.actions()) {
    entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
  }
  return entries;
}

// The first entry with exactly this text, or nullptr. Callers that trigger it at once rely on the
// entry being there.
QAction* entry(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A right press as the window system delivers it, so that the toolkit makes its context-menu event.
void rightPress(QWidget& button) {
  QWidget* window = button.window();
  // The press goes to the window's handle, so the point is given in the window's coordinates, at
  // the button's centre.
  const QPoint at = button.mapTo(window, button.rect().center());
  QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

// The line menu that is open, whichever button opened it.
QMenu* shownLineMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // Only a pop-up that OpenLineMenu of its parent reports counts. Any other pop-up gives nullptr.
  return menu && menu->parentWidget() && OpenLineMenu(*menu->parentWidget()) == menu ? menu : nullptr;
}

void closeMenu() {
  if (QMenu* menu = shownLineMenu()) menu->close();
  // Waiting for the close keeps the next step, or the next opening, from seeing the old menu.
  waitUntil([] { return shownLineMenu() == nullptr; });
}

class LineMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every address is on the recording site, so each line's row shows the same host and each
    // request can be checked.
    addresses = Addresses::onHost(site.hostPort());
    fast = "http://" + site.hostPort() + "/fast/?u=";
    shaped = "http://" + site.hostPort() + "/shaped/{url}/play";
    // 快线 uses a query and 模板 uses the {url} placeholder, so a choice is checked with both address
    // forms.
    lists.emplace(ButtonLinesOf(addresses),
                  PersonalLines(LinesFromText(folder.file("zedade/lines.conf"),
                                              "# mine\n快线 = " + fast + "\n模板 = " + shaped + "\n")),
                  std::make_shared<RequestFilter>());
    window = new ui::MainWindow();
    BindMainWindow(*window, addresses, *lists, guarded);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  // The menu is closed first, then the line and full parse windows, then the main window that owns
  // the buttons.
  void TearDown() override {
    closeMenu();
    delete LineWindow::current();
    delete ui::FullParseWindow::current();
    delete window;
  }

  // The menu of a button when nothing is remembered: its own line, the personal lines, the other
  // buttons' lines, then the other entries (自动换线 stays out until the program gives its switch).
  QStringList expectedEntries(const char* ownName) const {
    const auto lineText = [&](const char* name) {
      return QString::fromStdString(ShownName(name) + "  (" + site.hostPort() + ")");
    };
    // The own line comes first, then the personal lines in file order, then the other buttons.
    // There is no subscribed group in these lists.
    QStringList entries{lineText(ownName), lineText("快线"), lineText("模板")};
    for (const char* button : {"万能解析", "备用解析", "暂时停用", "全网解析"}) {
      if (std::string_view(button) != ownName) entries << lineText(button);
    }
    return entries + QStringList{QStringLiteral("---"),
                                 QStringLiteral("自动换线"),
                                 QStringLiteral("下一条线路\tF8"),
                                 QStringLiteral("上一条线路\tShift+F8"),
                                 QStringLiteral("最近播放"),
                                 QStringLiteral("清除播放记录"),
                                 QStringLiteral("---"),
                                 QStringLiteral("用外部播放器播放"),
                                 QStringLiteral("复制视频地址"),
                                 QStringLiteral("---"),
                                 QStringLiteral("线路管理…")};
  }

  QString lineEntry(const char* name) const { return QString::fromStdString(ShownName(name) + "  (" + site.hostPort() + ")"); }

  RecordingSite site;
  TempFolder folder;
  Addresses addresses;
  std::optional<StartLists> lists;
  SubclassTable guarded;
  std::string fast;
  std::string shaped;
  ui::MainWindow* window = nullptr;
};

TEST_F(LineMenuTest, RightPressListsOwnLineThenPersonalLinesThenManagement) {
  struct Row {
    QPushButton* button;
    const char* own;
  };
  for (const Row& row : {Row{window->universalPlayButton(), "万能解析"}, Row{window->backupPlayButton(), "备用解析"},
                         Row{window->sparePlayButton(), "暂时停用"}}) {
    rightPress(*row.button);
    // Each button opens its own menu, and its own line comes first.
    ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*row.button) != nullptr; })) << row.own;
    QMenu* menu = OpenLineMenu(*row.button);
    EXPECT_EQ(entriesOf(*menu), expectedEntries(row.own));
    EXPECT_TRUE(menu->actions().front()->isChecked()) << "the button's own line is marked";
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    if (row.button == window->universalPlayButton()) {
      // The picture is saved in the working folder, and its path is printed to stderr.
      const QString shot = QDir::current().filePath(QStringLiteral("line_menu.png"));
      ASSERT_TRUE(menu->grab().save(shot));
      std::fprintf(stderr, "picture of the line menu: %s\n", qPrintable(shot));
    }
    closeMenu();
  }

  // The full parse window's button has 全网解析 as its own line and the same entries.
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* full = ui::FullParseWindow::current();
  ASSERT_TRUE(full && QTest::qWaitForWindowExposed(full));
  rightPress(*full->playButton());
  ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*full->playButton()) != nullptr; }));
  EXPECT_EQ(entriesOf(*OpenLineMenu(*full->playButton())), expectedEntries("全网解析"));
}

TEST_F(LineMenuTest, MenuKeyAndShiftF10OpenItWhileTheButtonHasTheFocus) {
  QPushButton* button = window->backupPlayButton();
  button->setFocus();
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    QTest::keyClick(button, key, modifiers);
    ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*button) != nullptr; })) << key;
    EXPECT_EQ(entriesOf(*OpenLineMenu(*button)), expectedEntries("备用解析"));
    closeMenu();
  }
  // After the pairs above, F10 without Shift is pressed once and events are processed once, so a
  // menu would have had its chance to open.
  QTest::keyClick(button, Qt::Key_F10);
  QCoreApplication::processEvents();
  EXPECT_EQ(OpenLineMenu(*button), nullptr) << "F10 alone is not the menu's key";
}

TEST_F(LineMenuTest, AChoicePlaysThroughThatLineInTheButtonsBrowserOnce) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(kPage));
  rightPress(*window->sparePlayButton());
  ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*window->sparePlayButton()) != nullptr; }));
  // The choice plays the clipboard's page through 模板, not the button's own line.
  entry(*OpenLineMenu(*window->sparePlayButton()), lineEntry("模板"))->trigger();

  EXPECT_EQ(window->spareAddressBox()->text().toStdString(), kPage);
  // {url} is replaced by the page exactly as it stands, '&' and all.
  EXPECT_EQ(window->browser()->address(), "http://" + site.hostPort() + "/shaped/" + kPage + "/play");
  // The request must also reach the site, not only the browser's address.
  EXPECT_TRUE(waitUntil([&] { return !site.targetsStartingWith("/shaped/http://v.example.com/show/1.html").empty(); }));

  // The button keeps its own line.
  window->sparePlayButton()->click();
  // A plain press still uses the button's own line: the spare parser followed by the page.
  EXPECT_EQ(window->browser()->address(), addresses.spareParser + kPage);

  // The full parse window's menu plays in its own browser; the main browser stays.
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* full = ui::FullParseWindow::current();
  ASSERT_TRUE(full && QTest::qWaitForWindowExposed(full));
  rightPress(*full->playButton());
  ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*full->playButton()) != nullptr; }));
  entry(*OpenLineMenu(*full->playButton()), lineEntry("快线"))->trigger();
  EXPECT_EQ(full->browser()->address(), fast + kPage);
  EXPECT_EQ(full->addressBox()->text().toStdString(), kPage);
  // The main browser still shows the spare parser's address from before.
  EXPECT_EQ(window->browser()->address(), addresses.spareParser + kPage);
  EXPECT_TRUE(
      waitUntil([&] { return !site.targetsStartingWith("/fast/?u=http://v.example.com/show/1.html").empty(); }));
}

TEST_F(LineMenuTest, ManagementOpensOneLineWindowWithEveryLine) {
  // Triggering management twice must still leave a single line window.
  for (int i = 0; i < 2; ++i) {
    rightPress(*window->universalPlayButton());
    ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*window->universalPlayButton()) != nullptr; }));
    entry(*OpenLineMenu(*window->universalPlayButton()), QStringLiteral("线路管理…"))->trigger();
  }
  LineWindow* lines = LineWindow::current();
  ASSERT_NE(lines, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lines));
  EXPECT_EQ(lines->windowTitle(), QStringLiteral("线路管理"));
  int windows = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) windows += qobject_cast<LineWindow*>(widget) ? 1 : 0;
  EXPECT_EQ(windows, 1);
  QTableWidget* table = lines->table();
  // Six rows: the four buttons, then 快线 and 模板 in file order. 模板's address keeps {url} as written.
  ASSERT_EQ(table->rowCount(), 6);
  QStringList names;
  for (int r = 0; r < table->rowCount(); ++r) names << table->item(r, 0)->text();
  EXPECT_EQ(names, (QStringList{"万能解析", "备用解析", "暂时停用", "全网解析", "快线", "模板"}));
  EXPECT_EQ(table->item(5, 1)->text().toStdString(), shaped);
  const QString shot = QDir::current().filePath(QStringLiteral("line_window.png"));
  ASSERT_TRUE(lines->grab().save(shot));
  std::fprintf(stderr, "picture of the line window: %s\n", qPrintable(shot));
}


// A button alone with its line menu, and the functions the program would give it.
class LineMenuEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Addresses addresses = Addresses::onHost("127.0.0.1:9");
    // The '&' tests shortcut escaping. The hundred lines, each with 180 x's, make a long, wide
    // menu that must still fit on the screen.
    std::string personal = "# mine\n甲&乙 = http://127.0.0.1:9/amp/?u=\n";
    for (int i = 0; i < 100; ++i) {
      personal += "线路" + std::to_string(i) + std::string(180, 'x') + " = http://127.0.0.1:9/l" + std::to_string(i) +
                  "/?u=\n";
    }
    lists.emplace(ButtonLinesOf(addresses), PersonalLines(LinesFromText(folder.file("lines.conf"), personal)),
                  std::make_shared<RequestFilter>());
    // The memory is backed by a file in the temp folder, so clearing the history can be checked on
    // disk.
    lists->playMemory = PlayMemory(folder.file("state"), true);
    window.resize(300, 60);
    button = new QPushButton(QStringLiteral("万能解析"), &window);
    button->setGeometry(0, 0, 300, 60);
  }
  void TearDown() override { closeMenu(); }

  void attach() {
    // The switching and recent-page functions go in as they stand when attach is called. Empty
    // ones leave 自动换线 off the menu and make the other switching entries unavailable.
    AttachLineMenu(*button, {lists->buttonLines.universal, *lists, [this](const std::string& line) { played.push_back(line); },
                             [this] { ++managed; }, {}, {}, {}, setAutoSwitch, nextLine, previousLine, playPage});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QMenu* open() {
    rightPress(*button);
    // nullptr when no line menu opens within the wait.
    return waitUntil([&] { return OpenLineMenu(*button) != nullptr; }) ? OpenLineMenu(*button) : nullptr;
  }

  TempFolder folder;
  std::optional<StartLists> lists;
  QWidget window;
  QPushButton* button = nullptr;
  std::vector<std::string> played;
  int managed = 0;
  std::function<void(bool)> setAutoSwitch;
  std::function<void()> nextLine;
  std::function<void()> previousLine;
  std::function<void(const std::string&, const std::string&)> playPage;
};

TEST_F(LineMenuEntriesTest, AHundredLinesShowTwentyThenMoreAndTheMenuStaysOnTheScreen) {
  // The window sits in the bottom-right corner of the screen, so the menu has to be moved to stay
  // on it.
  window.move(QGuiApplication::primaryScreen()->availableGeometry().bottomRight() - QPoint(310, 70));
  attach();
  QMenu* menu = open();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GT(actions.size(), 21);
  EXPECT_EQ(actions[0]->text(), QString::fromStdString(ShownName("万能解析") + "  (127.0.0.1:9)"));
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_EQ(actions[1]->text(), QString::fromStdString(ShownName("甲&&乙") + "  (127.0.0.1:9)"))
      << "an '&' of a name is shown, not taken as a shortcut mark";
  // Nothing is remembered, so after 甲&乙 come 线路0 to 线路17 in file order, 20 lines with the own one.
  // 更多线路… follows them.
  for (int i = 2; i < 20; ++i) EXPECT_TRUE(actions[i]->text().contains(QStringLiteral("线路%1").arg(i - 2))) << i;
  EXPECT_EQ(actions[20]->text(), QStringLiteral("更多线路…"));
  EXPECT_TRUE(actions[21]->isSeparator());
  EXPECT_EQ(actions.back()->text(), QStringLiteral("线路管理…"));

  const QRect screen = menu->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(menu->geometry())) << "menu " << menu->geometry().x() << "," << menu->geometry().y()
                                                 << " " << menu->width() << "x" << menu->height();
  // 更多线路… calls the management function given at attach.
  actions[20]->trigger();
  EXPECT_EQ(managed, 1);
  // A line's choice hands its address to the play function unchanged, without the doubled '&'
  // shown in its entry.
  actions[1]->trigger();
  EXPECT_EQ(played, std::vector<std::string>{"http://127.0.0.1:9/amp/?u="});
}

TEST_F(LineMenuEntriesTest, SwitchingEntriesCallWhatTheProgramGivesAndAreOffWithoutIt) {
  attach();
  QMenu* menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entry(*menu, QStringLiteral("自动换线")), nullptr);
  EXPECT_FALSE(entry(*menu, QStringLiteral("下一条线路\tF8"))->isEnabled());
  EXPECT_FALSE(entry(*menu, QStringLiteral("上一条线路\tShift+F8"))->isEnabled());
  EXPECT_FALSE(entry(*menu, QStringLiteral("最近播放"))->isEnabled());
  EXPECT_FALSE(entry(*menu, QStringLiteral("清除播放记录"))->isEnabled());
  closeMenu();

  std::vector<std::string> calls;
  // The same menu on a button given the program's functions.
  button->hide();
  button = new QPushButton(QStringLiteral("万能解析"), &window);
  button->setGeometry(0, 0, 300, 60);
  button->show();
  setAutoSwitch = [&](bool on) {
    calls.push_back(on ? "on" : "off");
    // The choice is also written to the play memory, which is what the next opening reads for the
    // check mark.
    lists->playMemory.setAutoSwitch(on);
  };
  nextLine = [&] { calls.push_back("next"); };
  previousLine = [&] { calls.push_back("previous"); };
  attach();
  menu = open();
  ASSERT_NE(menu, nullptr);
  QAction* autoSwitch = entry(*menu, QStringLiteral("自动换线"));
  ASSERT_NE(autoSwitch, nullptr);
  EXPECT_TRUE(autoSwitch->isCheckable());
  EXPECT_TRUE(autoSwitch->isChecked()) << "on by default with a personal list";
  autoSwitch->trigger();
  entry(*menu, QStringLiteral("下一条线路\tF8"))->trigger();
  entry(*menu, QStringLiteral("上一条线路\tShift+F8"))->trigger();
  // One call per entry, in the order they were triggered.
  EXPECT_EQ(calls, (std::vector<std::string>{"off", "next", "previous"}));
  closeMenu();

  menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(entry(*menu, QStringLiteral("自动换线"))->isChecked()) << "the choice is remembered";
  EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("线路管理…"));
}

TEST_F(LineMenuEntriesTest, ARecentPageIsPlayedThroughItsLineAndTheHistoryCanBeCleared) {
  const LineVerdict video{LineVerdictKind::Video};
  // Two plays, the second newer (200 against 100), so page 2 is listed first, by its address since
  // it has no title.
  ASSERT_EQ(lists->playMemory.notePlay({100, "http://v.example/1", "第一集", "http://127.0.0.1:9/l3/?u=", true,
                                        std::chrono::milliseconds(900)},
                                       video),
            std::nullopt);
  ASSERT_EQ(lists->playMemory.notePlay({200, "http://v.example/2", "", "http://127.0.0.1:9/l7/?u=", true,
                                        std::chrono::milliseconds(1200)},
                                       video),
            std::nullopt);
  std::vector<std::pair<std::string, std::string>> plays;
  playPage = [&](const std::string& page, const std::string& line) { plays.emplace_back(page, line); };
  attach();
  QMenu* menu = open();
  ASSERT_NE(menu, nullptr);
  QAction* recentEntry = entry(*menu, QStringLiteral("最近播放"));
  ASSERT_TRUE(recentEntry && recentEntry->menu());
  EXPECT_TRUE(recentEntry->isEnabled());
  QMenu* recent = recentEntry->menu();
  EXPECT_EQ(entriesOf(*recent), (QStringList{QString::fromStdString(ShownName("http://v.example/2")),
                                             QString::fromStdString(ShownName("第一集"))}));
  // The second entry is page 1. It goes to playPage with the line that played it, l3.
  recent->actions()[1]->trigger();
  EXPECT_EQ(plays, (std::vector<std::pair<std::string, std::string>>{{"http://v.example/1", "http://127.0.0.1:9/l3/?u="}}));
  EXPECT_TRUE(played.empty()) << "a recent page plays through its own line only";

  QAction* clear = entry(*menu, QStringLiteral("清除播放记录"));
  ASSERT_TRUE(clear && clear->isEnabled());
  // Clearing empties the history in memory and in the file. After that, the next opening has both
  // entries unavailable.
  clear->trigger();
  EXPECT_TRUE(lists->playMemory.history().empty());
  EXPECT_TRUE(PlayMemory::Read(folder.file("state"), true).history().empty()) << "the file is emptied too";
  closeMenu();
  menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(entry(*menu, QStringLiteral("最近播放"))->isEnabled());
  EXPECT_FALSE(entry(*menu, QStringLiteral("清除播放记录"))->isEnabled());
}


TEST_F(LineMenuEntriesTest, EachOpeningShowsTheLinesAndVerdictsAsTheyStandThen) {
  attach();
  QMenu* menu = open();
  ASSERT_NE(menu, nullptr);
  // Each opening builds its rows from the lists and memory as they stand then.
  EXPECT_TRUE(menu->actions()[1]->text().contains(QStringLiteral("甲&&乙")));
  closeMenu();

  // A verdict learnt since: the line moves up with its time.
  ASSERT_EQ(lists->playMemory.noteVerdict("http://127.0.0.1:9/l50/?u=", {LineVerdict{LineVerdictKind::Video},
                                                                           QDateTime::currentSecsSinceEpoch(),
                                                                           std::chrono::milliseconds(700)}),
            std::nullopt);
  menu = open();
  ASSERT_NE(menu, nullptr);
  const QString first = menu->actions()[1]->text();
  EXPECT_TRUE(first.contains(QStringLiteral("线路50")) && first.endsWith(QStringLiteral("0.7 秒"))) << first.toStdString();
  closeMenu();

  // A list changed in the line window.
  ASSERT_EQ(lists->personalLines.replace({{"新线", "http://127.0.0.1:9/new/?u=", std::nullopt}}), std::nullopt);
  menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions()[1]->text(), QString::fromStdString(ShownName("新线") + "  (127.0.0.1:9)"));
  EXPECT_EQ(entry(*menu, QStringLiteral("更多线路…")), nullptr) << "every line is shown";
}

}  // namespace
}  // namespace zedade
