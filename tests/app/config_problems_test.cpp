// The configuration file's problems as the program shows them at start: a box that fits the screen
// however bad the file is, and a bounded error output.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/config_problems.h"
#include "app/qt_translations.h"
#include "config/build_config.h"
#include "config/user_config.h"

namespace zedade {
namespace {

// Runs `report` with the error output caught in a file; returns what was written.
std::string errorOutputOf(const std::function<void()>& report) {
  std::fflush(stderr);
  char name[] = "/tmp/zedade-stderr-XXXXXX";
  const int file = ::mkstemp(name);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  report();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  std::ifstream in(name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(name);
  return text;
}

TEST(ConfigurationProblemsBox, FitsTheScreenForAHundredThousandBadLines) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += i % 2 ? "no_such_key_" + std::to_string(i) + " = 1\n" : std::string(300, 'x') + std::to_string(i) + "\n";
  }
  const Configuration configuration =
      ConfigurationFromText(kBuiltInSettings, "/home/someone/.config/zedade/zedade.conf", text);

  // As at start: Qt's own buttons in Chinese (Debian's Qt translations are a build package).
  ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect folded;
  QRect unfolded;
  std::string shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (folded.isNull()) {
      folded = box->frameGeometry();
      shown = (box->text() + box->informativeText() + box->detailedText()).toStdString();
      for (QAbstractButton* button : box->buttons()) {
        shown += "\n[" + button->text().toStdString() + "]";
        if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();  // the details' button
      }
      return;
    }
    poll.stop();
    unfolded = box->frameGeometry();
    box->accept();
  });
  poll.start(50);
  const std::string err = errorOutputOf([&] { ReportProblems(ConfigurationProblems(configuration)); });

  ASSERT_TRUE(folded.isValid() && unfolded.isValid());
  for (const QRect& frame : {folded, unfolded}) {
    EXPECT_TRUE(screen.contains(frame)) << "box " << frame.width() << "x" << frame.height() << " at " << frame.x()
                                        << "," << frame.y() << " on a screen of " << screen.width() << "x"
                                        << screen.height();
  }
  EXPECT_GT(unfolded.height(), folded.height());  // the details did open
  // The box speaks Chinese: its words, the reasons, Qt's own buttons; the file and keys stay as given.
  EXPECT_NE(shown.find("配置文件中有几行没有采用"), std::string::npos) << shown.substr(0, 3000);
  EXPECT_NE(shown.find("zedade.conf 第 1 行 " + std::string(kMaxShownKeyBytes, 'x') + "…：不是“键 = 值”的格式"), std::string::npos);
  EXPECT_NE(shown.find("zedade.conf：还有 99980 个问题"), std::string::npos) << shown.substr(0, 3000);
  EXPECT_NE(shown.find("[确定]"), std::string::npos) << shown.substr(0, 3000);
  EXPECT_NE(shown.find("[显示详情"), std::string::npos) << shown.substr(shown.size() - 300);
  for (const char* english : {"Show", "OK", "not ", "problems", "the "}) {
    EXPECT_EQ(shown.find(english), std::string::npos) << english << " in " << shown.substr(shown.size() - 300);
  }
  // The error output: the twenty problems and the count, each line short.
  size_t lines = 0;
  for (size_t at = 0; (at = err.find("zedade: ", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, kMaxListedProblems + 1) << err.substr(0, 3000);
  EXPECT_LT(err.size(), 30000u);
}

}  // namespace
}  // namespace zedade
