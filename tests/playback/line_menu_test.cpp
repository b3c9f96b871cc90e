// The line menu on the play buttons of the real windows: its entries and their order, a choice
// playing the clipboard's address through the chosen line in the button's own browser, and the
// ways to open it (a right press, the Menu key, Shift+F10). Saves pictures of the menu and of the
// line window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

const std::string kPage = "http://v.example.com/show/1.html?a=1&b=2";

QStringList entriesOf(const QMenu& menu) {
  QStringList entries;
  for (const QAction* action : menu.actions()) {
    entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
  }
  return entries;
}

QAction* entry(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A right press as the window system delivers it, so that the toolkit makes its context-menu event.
void rightPress(QWidget& button) {
  QWidget* window = button.window();
  const QPoint at = button.mapTo(window, button.rect().center());
  QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

// The line menu that is open, whichever button opened it.
QMenu* shownLineMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu && menu->parentWidget() && OpenLineMenu(*menu->parentWidget()) == menu ? menu : nullptr;
}

void closeMenu() {
  if (QMenu* menu = shownLineMenu()) menu->close();
  waitUntil([] { return shownLineMenu() == nullptr; });
}

class LineMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addresses = Addresses::onHost(site.hostPort());
    fast = "http://" + site.hostPort() + "/fast/?u=";
    shaped = "http://" + site.hostPort() + "/shaped/{url}/play";
    lists.emplace(ButtonLinesOf(addresses),
                  PersonalLines(LinesFromText(folder.file("zedade/lines.conf"),
                                              "# mine\n快线 = " + fast + "\n模板 = " + shaped + "\n")),
                  std::make_shared<RequestFilter>());
    window = new ui::MainWindow();
    BindMainWindow(*window, addresses, *lists, guarded);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override {
    closeMenu();
    delete LineWindow::current();
    delete ui::FullParseWindow::current();
    delete window;
  }

  QStringList expectedEntries(const char* ownName) const {
    return {QString::fromUtf8(ownName),
            QStringLiteral("快线  (%1)").arg(QString::fromStdString(site.hostPort())),
            QStringLiteral("模板  (%1)").arg(QString::fromStdString(site.hostPort())),
            QStringLiteral("---"),
            QStringLiteral("用外部播放器播放"),
            QStringLiteral("复制视频地址"),
            QStringLiteral("---"),
            QStringLiteral("线路管理…")};
  }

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
    ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*row.button) != nullptr; })) << row.own;
    QMenu* menu = OpenLineMenu(*row.button);
    EXPECT_EQ(entriesOf(*menu), expectedEntries(row.own));
    EXPECT_TRUE(menu->actions().front()->isChecked()) << "the button's own line is marked";
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    if (row.button == window->universalPlayButton()) {
      const QString shot = QDir::current().filePath(QStringLiteral("line_menu.png"));
      ASSERT_TRUE(menu->grab().save(shot));
      std::fprintf(stderr, "picture of the line menu: %s\n", qPrintable(shot));
    }
    closeMenu();
  }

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
  QTest::keyClick(button, Qt::Key_F10);
  QCoreApplication::processEvents();
  EXPECT_EQ(OpenLineMenu(*button), nullptr) << "F10 alone is not the menu's key";
}

TEST_F(LineMenuTest, AChoicePlaysThroughThatLineInTheButtonsBrowserOnce) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(kPage));
  rightPress(*window->sparePlayButton());
  ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*window->sparePlayButton()) != nullptr; }));
  entry(*OpenLineMenu(*window->sparePlayButton()),
        QStringLiteral("模板  (%1)").arg(QString::fromStdString(site.hostPort())))
      ->trigger();

  EXPECT_EQ(window->spareAddressBox()->text().toStdString(), kPage);
  EXPECT_EQ(window->browser()->address(), "http://" + site.hostPort() + "/shaped/" + kPage + "/play");
  EXPECT_TRUE(waitUntil([&] { return !site.targetsStartingWith("/shaped/http://v.example.com/show/1.html").empty(); }));

  // The button keeps its own line.
  window->sparePlayButton()->click();
  EXPECT_EQ(window->browser()->address(), addresses.spareParser + kPage);

  // The full parse window's menu plays in its own browser; the main browser stays.
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* full = ui::FullParseWindow::current();
  ASSERT_TRUE(full && QTest::qWaitForWindowExposed(full));
  rightPress(*full->playButton());
  ASSERT_TRUE(waitUntil([&] { return OpenLineMenu(*full->playButton()) != nullptr; }));
  entry(*OpenLineMenu(*full->playButton()), QStringLiteral("快线  (%1)").arg(QString::fromStdString(site.hostPort())))
      ->trigger();
  EXPECT_EQ(full->browser()->address(), fast + kPage);
  EXPECT_EQ(full->addressBox()->text().toStdString(), kPage);
  EXPECT_EQ(window->browser()->address(), addresses.spareParser + kPage);
  EXPECT_TRUE(
      waitUntil([&] { return !site.targetsStartingWith("/fast/?u=http://v.example.com/show/1.html").empty(); }));
}

TEST_F(LineMenuTest, ManagementOpensOneLineWindowWithEveryLine) {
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
  ASSERT_EQ(table->rowCount(), 6);
  QStringList names;
  for (int r = 0; r < table->rowCount(); ++r) names << table->item(r, 0)->text();
  EXPECT_EQ(names, (QStringList{"万能解析", "备用解析", "暂时停用", "全网解析", "快线", "模板"}));
  EXPECT_EQ(table->item(5, 1)->text().toStdString(), shaped);
  const QString shot = QDir::current().filePath(QStringLiteral("line_window.png"));
  ASSERT_TRUE(lines->grab().save(shot));
  std::fprintf(stderr, "picture of the line window: %s\n", qPrintable(shot));
}

}  // namespace
}  // namespace zedade
