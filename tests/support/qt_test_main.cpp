// GoogleTest entry for tests that need a QApplication: headless by default, and with Chromium's
// sandbox off when running as root (CI), as the embedded browser requires there.
#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdlib>

#include "platform/html_viewer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery) needs no application, and its warnings would end up
  // among the test names.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --disable-component-update", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  // What the tests left of the browsers (a window closed but not yet deleted, a pop-up) goes before
  // the shared profile, and the profile before the application object.
  zedade::HtmlViewer::ReleaseSharedProfile();
  return result;
}
