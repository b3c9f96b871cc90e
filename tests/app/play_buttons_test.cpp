// The play buttons in real windows: the clipboard's text goes into the button's edit box and the
// real browser requests the parsing service's page for it from a loopback server.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/bindings.h"
#include "platform/html_viewer.h"
#include "qt_wait.h"
#include "recording_server.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace zedade {
namespace {

using testing::RecordingSite;
using testing::waitUntil;

// A page address with its own query, ampersand and fragment.
const std::string kPageAddress = "http://v.example.com/show/1.html?a=1&b=2#part2";
// What the service must receive for it: the whole address, the fragment kept inside the query.
const std::string kPageAddressAsSent = "http://v.example.com/show/1.html?a=1&b=2%23part2";

// One row per play button of the main window: member-function pointers to the button and
// address-box getters let one test body drive each of the three buttons, and `servicePath` is what
// goes between the loopback host and the copied address.
struct PlayCase {
  const char* name;
  QPushButton* (ui::MainWindow::*button)() const;
  QLineEdit* (ui::MainWindow::*addressBox)() const;
  const char* servicePath;
};

// gtest prints a parameter through this overload, so failure messages and parameter dumps show the
// row's name instead of raw member pointers.
void PrintTo(const PlayCase& row, std::ostream* out) { *out << row.name; }

class PlayButtons : public ::testing::TestWithParam<PlayCase> {
 protected:
  // The order matters: the addresses must point at the recording site before the start lists are
  // built from them, and the window is bound to both. `lists` is an optional so it can be emplaced
  // only once `addresses` is set.
  void SetUp() override {
    addresses = Addresses::onHost(site.hostPort());
    lists.emplace(ButtonLinesOf(addresses));
    window = new ui::MainWindow();
    BindMainWindow(*window, addresses, *lists, guarded);
    window->show();
  }
  // The window is created with `new` in `SetUp` and owned by the fixture, so it is deleted here
  // before the members go away.
  void TearDown() override { delete window; }

  std::string prefixOf(const char* servicePath) const { return "http://" + site.hostPort() + servicePath; }
  QPushButton* button() const { return (window->*GetParam().button)(); }
  QLineEdit* addressBox() const { return (window->*GetParam().addressBox)(); }

  // Declared first, so the site is constructed before `SetUp` reads its host and port, and it is
  // destroyed after the lists built from it.
  RecordingSite site;
  Addresses addresses;
  std::optional<StartLists> lists;
  SubclassTable guarded;
  ui::MainWindow* window = nullptr;
};

// The browser's address holds the copied text raw after the prefix. On the wire, the '#' reaches
// the server as %23, so the fragment stays inside the query and is not dropped.
TEST_P(PlayButtons, SendCopiedAddressUnchangedToTheirService) {
  const PlayCase& c = GetParam();
  QGuiApplication::clipboard()->setText(QString::fromStdString(kPageAddress));
  button()->click();

  EXPECT_EQ(addressBox()->text().toStdString(), kPageAddress);
  EXPECT_EQ(window->browser()->address(), prefixOf(c.servicePath) + kPageAddress);
  const std::string expected = std::string(c.servicePath) + kPageAddressAsSent;
  // Polls the recording site until a request target with this prefix arrives; ASSERT stops the
  // test when the wait times out.
  ASSERT_TRUE(waitUntil([&] { return !site.targetsStartingWith(expected).empty(); }))
      << "the service never received " << expected;
  // An exact match shows that nothing was added after the copied address.
  EXPECT_EQ(site.targetsStartingWith(expected).front(), expected);
}

// An empty clipboard replaces the box's leftover text with nothing, and the browser is given the
// bare service prefix.
TEST_P(PlayButtons, EmptyClipboardSendsThePrefixAlone) {
  const PlayCase& c = GetParam();
  addressBox()->setText(QStringLiteral("left over"));
  QGuiApplication::clipboard()->clear();
  button()->click();

  EXPECT_EQ(addressBox()->text(), QString());
  EXPECT_EQ(window->browser()->address(), prefixOf(c.servicePath));
  const std::string expected = c.servicePath;
  // An exact comparison is needed here, because with the bare prefix as `expected` a starts-with
  // search would accept any request to the service.
  ASSERT_TRUE(waitUntil([&] {
    for (const std::string& target : site.targets()) {
      if (target == expected) return true;
    }
    return false;
  }));
}

TEST_P(PlayButtons, SecondPressReplaysAndTheButtonStaysEnabled) {
  const PlayCase& c = GetParam();
  QGuiApplication::clipboard()->setText(QStringLiteral("http://v.example.com/again.html"));
  const std::string expected = std::string(c.servicePath) + "http://v.example.com/again.html";
  button()->click();
  // Waiting for exactly one request first ensures that the count of two below comes from the
  // second press.
  ASSERT_TRUE(waitUntil([&] { return site.targetsStartingWith(expected).size() == 1; }));
  button()->click();
  EXPECT_TRUE(button()->isEnabled());
  EXPECT_TRUE(waitUntil([&] { return site.targetsStartingWith(expected).size() == 2; }));
}

// The name lambda gives test names such as
// MainWindow/PlayButtons.SecondPressReplaysAndTheButtonStaysEnabled/Backup.
INSTANTIATE_TEST_SUITE_P(MainWindow, PlayButtons,
                         ::testing::Values(PlayCase{"Universal", &ui::MainWindow::universalPlayButton,
                                                    &ui::MainWindow::universalAddressBox, "/?url="},
                                           PlayCase{"Backup", &ui::MainWindow::backupPlayButton,
                                                    &ui::MainWindow::backupAddressBox, "/player.php?url="},
                                           PlayCase{"Spare", &ui::MainWindow::sparePlayButton,
                                                    &ui::MainWindow::spareAddressBox, "/qqvip.php/?url="}),
                         [](const auto& info) { return std::string(info.param.name); });

// This fixture has no main window of its own. `FullParseWindow::current()` is the single window
// that `OpenFullParseWindow` creates or brings back.
class FullParse : public ::testing::Test {
 protected:
  void SetUp() override {
    addresses = Addresses::onHost(site.hostPort());
    lists.emplace(ButtonLinesOf(addresses));
  }
  void TearDown() override {
    // Deletes whatever window is still current so that each test starts with none. After the Esc
    // test, current is already null and nothing is deleted.
    if (ui::FullParseWindow* open = ui::FullParseWindow::current()) delete open;
  }

  // Counts the visible top-level full-parse windows, so a duplicate made by a second open would be
  // seen.
  static int openWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<ui::FullParseWindow*>(widget) && widget->isVisible()) ++count;
    }
    return count;
  }

  RecordingSite site;
  Addresses addresses;
  std::optional<StartLists> lists;
};

TEST_F(FullParse, PlayButtonUsesTheFullParserInItsOwnBrowser) {
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* window = ui::FullParseWindow::current();
  ASSERT_NE(window, nullptr);
  QGuiApplication::clipboard()->setText(QString::fromStdString(kPageAddress));
  window->playButton()->click();

  EXPECT_EQ(window->addressBox()->text().toStdString(), kPageAddress);
  EXPECT_EQ(window->browser()->address(), "http://" + site.hostPort() + "/play/play.html?url=" + kPageAddress);
  const std::string expected = "/play/play.html?url=" + kPageAddressAsSent;
  EXPECT_TRUE(waitUntil([&] { return !site.targetsStartingWith(expected).empty(); }));
}

TEST_F(FullParse, TwoPressesLeaveOneWindow) {
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* first = ui::FullParseWindow::current();
  OpenFullParseWindow(addresses, *lists);
  EXPECT_EQ(ui::FullParseWindow::current(), first);
  EXPECT_EQ(openWindows(), 1);
}

// Opening again must bring back a minimised window. Both state changes are polled with `waitUntil`
// rather than read right after the call.
TEST_F(FullParse, PressWhileMinimisedRestoresIt) {
  OpenFullParseWindow(addresses, *lists);
  ui::FullParseWindow* window = ui::FullParseWindow::current();
  window->showMinimized();
  ASSERT_TRUE(waitUntil([&] { return window->isMinimized(); }));
  OpenFullParseWindow(addresses, *lists);
  EXPECT_TRUE(waitUntil([&] { return !window->isMinimized(); }));
  EXPECT_EQ(ui::FullParseWindow::current(), window);
}

TEST_F(FullParse, EscClosesOnlyIt) {
  ui::MainWindow main;
  main.show();
  OpenFullParseWindow(addresses, *lists);
  // `QPointer` turns null when the window is destroyed, so the test can see the deletion after Esc
  // without reading a dangling pointer.
  QPointer<ui::FullParseWindow> window = ui::FullParseWindow::current();
  window->activateWindow();
  // The key click is sent only after the window is active, so Esc reaches this window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(ui::FullParseWindow::current(), nullptr);
  // A later press builds it afresh.
  OpenFullParseWindow(addresses, *lists);
  EXPECT_NE(ui::FullParseWindow::current(), nullptr);
}

}  // namespace
}  // namespace zedade
