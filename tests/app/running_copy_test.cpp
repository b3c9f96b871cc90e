// One running copy per user and display: the socket's name, a second start that finds the running
// copy, and a socket file left behind by a copy that was killed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "../support/qt_wait.h"
#include "app/instance_key.h"
#include "app/running_copy.h"

namespace zedade {
namespace {

using testing::waitUntil;

struct KeyCase {
  const char* platform;
  const char* x11;
  const char* wayland;
  const char* expected;
};

TEST(InstanceSocketNameTest, OneNamePerDisplayAndNeverAPath) {
  const KeyCase cases[] = {
      {"xcb", ":0", "", "zedade-_0.socket"},
      {"xcb", ":0.1", "", "zedade-_0.socket"},  // another screen of the same display
      {"xcb", ":1", "wayland-0", "zedade-_1.socket"},
      {"xcb", "host.example:10.0", "", "zedade-host.example_10.socket"},
      {"wayland", ":0", "wayland-1", "zedade-wayland-1.socket"},
      {"wayland", "", "", "zedade-wayland-0.socket"},
      {"wayland", "", "../../tmp/x", "zedade-.._.._tmp_x.socket"},
      {"offscreen", ":0", "", "zedade-offscreen.socket"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(InstanceSocketName(c.platform, c.x11, c.wayland), c.expected)
        << c.platform << " " << c.x11 << " " << c.wayland;
  }
}

// A second start runs in a process of its own; here it asks from another thread, since the
// running copy answers from this thread's event loop.
bool secondStartFindsRunningCopy(const QString& path, const QByteArray& token = {}) {
  std::atomic<int> result{-1};
  std::thread second([&] { result = RunningCopy(path).askRunningCopyToRaise(token) ? 1 : 0; });
  waitUntil([&] { return result >= 0; }, 20000);
  second.join();
  return result == 1;
}

class RunningCopyTest : public ::testing::Test {
 protected:
  QTemporaryDir m_runtime;
  QString socketPath() const { return m_runtime.filePath(QStringLiteral("zedade-_0.socket")); }
};

TEST_F(RunningCopyTest, ASecondStartRaisesTheRunningCopyAndEnds) {
  RunningCopy first(socketPath());
  ASSERT_FALSE(first.askRunningCopyToRaise());  // nobody runs yet
  std::vector<QByteArray> tokens;
  ASSERT_TRUE(first.listen([&](const QByteArray& token) { tokens.push_back(token); }));
  EXPECT_TRUE(secondStartFindsRunningCopy(socketPath()));
  // The desktop's activation token reaches the running copy; one that is no plain token does not.
  EXPECT_TRUE(secondStartFindsRunningCopy(socketPath(), "kwin-1234_TIME5678"));
  EXPECT_TRUE(secondStartFindsRunningCopy(socketPath(), "two words\nraise"));
  EXPECT_EQ(tokens, (std::vector<QByteArray>{"", "kwin-1234_TIME5678", ""}));
}

TEST_F(RunningCopyTest, CopiesWithTheirOwnRuntimeFoldersRunSideBySide) {
  QTemporaryDir otherRuntime;
  RunningCopy first(socketPath());
  ASSERT_TRUE(first.listen([](const QByteArray&) {}));
  RunningCopy other(otherRuntime.filePath(QStringLiteral("zedade-_0.socket")));
  EXPECT_FALSE(other.askRunningCopyToRaise());
  EXPECT_TRUE(other.listen([](const QByteArray&) {}));
}

TEST_F(RunningCopyTest, ASocketLeftByAKilledCopyDoesNotKeepTheProgramFromStarting) {
  // What a killed copy leaves: a bound socket file with no process listening behind it.
  const QByteArray path = QFile::encodeName(socketPath());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(socketPath()));

  RunningCopy next(socketPath());
  EXPECT_FALSE(next.askRunningCopyToRaise());
  int raised = 0;
  ASSERT_TRUE(next.listen([&](const QByteArray&) { ++raised; }));
  EXPECT_TRUE(secondStartFindsRunningCopy(socketPath()));  // the new copy answers in its place
  EXPECT_EQ(raised, 1);
}

TEST_F(RunningCopyTest, AnOrdinaryFileInThePlaceOfTheSocketIsReplacedToo) {
  QFile leftover(socketPath());
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("not a socket");
  leftover.close();
  RunningCopy next(socketPath());
  EXPECT_FALSE(next.askRunningCopyToRaise());
  EXPECT_TRUE(next.listen([](const QByteArray&) {}));
}

}  // namespace
}  // namespace zedade
