// The keyboard on the real windows: Tab walks the controls in reading order and never stops on a
// control nobody can see; Return and the keypad's Enter press the focused button, as Space does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../support/qt_wait.h"
#include "platform/html_viewer.h"
#include "ui/form.h"
#include "ui/full_parse_window.h"
#include "ui/main_window.h"

namespace zedade::ui {
namespace {

using testing::waitUntil;

// The layout name of the control that holds the focus (the focused widget may be a part inside
// it, such as a browser's page view).
std::string focusedControl(const Form& window) {
  for (QWidget* widget = QApplication::focusWidget(); widget && widget != &window; widget = widget->parentWidget()) {
    for (const ControlSpec& row : window.layout().controls) {
      if (widget->objectName() == QString::fromUtf8(row.name)) return row.name;
    }
  }
  return "(none)";
}

// The controls that Tab reaches from the first one, once round the window.
std::vector<std::string> tabStops(Form& window, QWidget* first, size_t count) {
  window.show();
  window.activateWindow();
  EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
  first->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(waitUntil([&] { return first->hasFocus() || first->isAncestorOf(QApplication::focusWidget()); }));
  std::vector<std::string> stops{focusedControl(window)};
  for (size_t i = 1; i < count; ++i) {
    const std::string before = stops.back();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A browser hands the focus on once its page has walked its own links, a moment later.
    waitUntil([&] { return focusedControl(window) != before; }, 5000);
    stops.push_back(focusedControl(window));
  }
  return stops;
}

TEST(KeyboardTest, TabFollowsTheMainWindowsReadingOrderAndSkipsTheZeroWidthBox) {
  auto window = std::make_unique<MainWindow>();
  // The browser first (it starts at y 96), then row by row, left to right; back to the start.
  const std::vector<std::string> expected = {"超文本浏览框1", "按钮1", "按钮3",       "树型框1",
                                             "按钮2",         "按钮4", "按钮6",       "按钮5",
                                             "编辑框5",       "按钮7", "超级列表框1", "超文本浏览框1"};
  EXPECT_EQ(tabStops(*window, window->browser(), expected.size()), expected);
  EXPECT_EQ(window->universalAddressBox()->focusPolicy(), Qt::NoFocus);  // 0 pixels wide
}

TEST(KeyboardTest, TabInTheFullParseWindowSkipsTheBoxOutsideIt) {
  auto* window = new FullParseWindow();
  const std::vector<std::string> expected = {"超文本浏览框1", "按钮1", "超文本浏览框1"};
  EXPECT_EQ(tabStops(*window, window->browser(), expected.size()), expected);
  EXPECT_EQ(window->addressBox()->focusPolicy(), Qt::NoFocus);  // lies left of the window
  window->close();
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int clicks;
};

// A key on a button of the main window, shown and active.
class KeyOnButton : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
  }

  MainWindow window;
};

class ReturnKeyTest : public KeyOnButton {};

TEST_P(ReturnKeyTest, PressesTheFocusedButtonOnly) {
  const KeyCase& key = GetParam();
  QPushButton* focused = window.searchButton();
  focused->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return focused->hasFocus(); }));
  QSignalSpy focusedClicks(focused, &QPushButton::clicked);
  QSignalSpy otherClicks(window.universalPlayButton(), &QPushButton::clicked);
  QTest::keyClick(focused, key.key, key.modifiers);
  QApplication::processEvents();
  EXPECT_EQ(focusedClicks.count(), key.clicks);
  EXPECT_EQ(otherClicks.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReturnKeyTest,
                         ::testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 1},
                                           KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 1},
                                           KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 1},
                                           // Ctrl+Return is no press of the button.
                                           KeyCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key left down in the X server, or sent to the window, comes as presses that the toolkit does
// not mark as repeats, with no release between them: the button stays down and is clicked once, on
// the release; when the focus leaves meanwhile, never.
class HeldKeyTest : public KeyOnButton {};

TEST_P(HeldKeyTest, AStreamOfPressesClicksOnceOnTheRelease) {
  const KeyCase& key = GetParam();
  QPushButton* focused = window.searchButton();
  QSignalSpy clicks(focused, &QPushButton::clicked);
  for (const bool focusLeaves : {false, true}) {
    SCOPED_TRACE(focusLeaves ? "the focus leaves while the key is down" : "the key is released");
    clicks.clear();
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return focused->hasFocus(); }));
    for (int i = 0; i < 20; ++i) QTest::keyPress(focused, key.key, key.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(focused->isDown());
    if (focusLeaves) {
      window.universalPlayButton()->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(waitUntil([&] { return !focused->hasFocus(); }));
    }
    QTest::keyRelease(focused, key.key, key.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), focusLeaves ? 0 : 1);
    EXPECT_FALSE(focused->isDown());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldKeyTest,
                         ::testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 1},
                                           KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 1},
                                           KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedade::ui
