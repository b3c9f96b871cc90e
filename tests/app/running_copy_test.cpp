// One running copy per user and display: the socket's name, a second start that finds the running
// copy, a socket file left behind by a copy that was killed, and a copy that holds the lock but does
// not answer (stopped, or not listening yet).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

using Start = RunningCopy::Start;

// Short waits: a copy that will not answer is given up on quickly.
constexpr RunningCopy::Waits kShortWaits{200, 600};

// A second start runs in a process of its own; here it starts on another thread, since the
// running copy answers from this thread's event loop.
Start secondStart(const QString& path, const QByteArray& token = {}, RunningCopy::Waits waits = {}) {
  std::atomic<int> result{-1};
  std::thread second([&] { result = int(RunningCopy(path, waits).start(nullptr, token)); });
  waitUntil([&] { return result >= 0; }, 20000);
  second.join();
  return Start(result.load());
}

// A socket file bound (and, when `listening`, listened on without ever being answered) by this
// process: what a killed copy leaves, or what a stopped copy still has.
int bindSocket(const QString& socketPath, bool listening) {
  const QByteArray path = QFile::encodeName(socketPath);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
  if (listening && ::listen(fd, 8) != 0) return -1;
  return fd;
}

ino_t inodeOf(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

class RunningCopyTest : public ::testing::Test {
 protected:
  QTemporaryDir m_runtime;
  QString socketPath() const { return m_runtime.filePath(QStringLiteral("zedade-_0.socket")); }
  // Holds the lock as another live copy would; -1 when it cannot.
  int holdLock() const {
    const int fd = ::open(QFile::encodeName(RunningCopy::LockPathFor(socketPath())).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
};

TEST_F(RunningCopyTest, ASecondStartRaisesTheRunningCopyAndEnds) {
  EXPECT_EQ(RunningCopy::LockPathFor(socketPath()), m_runtime.filePath(QStringLiteral("zedade-_0.lock")));
  std::vector<QByteArray> tokens;
  {
    RunningCopy first(socketPath());
    ASSERT_EQ(first.start([&](const QByteArray& token) { tokens.push_back(token); }), Start::Running);
    EXPECT_EQ(secondStart(socketPath()), Start::Raised);
    // The desktop's activation token reaches the running copy; one that is no plain token does not.
    EXPECT_EQ(secondStart(socketPath(), "kwin-1234_TIME5678"), Start::Raised);
    EXPECT_EQ(secondStart(socketPath(), "two words\nraise"), Start::Raised);
    EXPECT_EQ(tokens, (std::vector<QByteArray>{"", "kwin-1234_TIME5678", ""}));
  }
  // Once the first copy has ended, the next start is the running copy.
  RunningCopy next(socketPath());
  EXPECT_EQ(next.start(nullptr), Start::Running);
}

// Two copies with runtime folders of their own (two users, say) both run, and a later start in
// each folder raises that folder's copy, not the other.
TEST_F(RunningCopyTest, CopiesWithTheirOwnRuntimeFoldersRunSideBySide) {
  QTemporaryDir otherRuntime;
  const QString otherSocket = otherRuntime.filePath(QStringLiteral("zedade-_0.socket"));
  std::vector<QByteArray> firstRaised;
  std::vector<QByteArray> otherRaised;
  RunningCopy first(socketPath());
  ASSERT_EQ(first.start([&](const QByteArray& token) { firstRaised.push_back(token); }), Start::Running);
  RunningCopy other(otherSocket);
  ASSERT_EQ(other.start([&](const QByteArray& token) { otherRaised.push_back(token); }), Start::Running);

  EXPECT_EQ(secondStart(socketPath(), "first"), Start::Raised);
  EXPECT_EQ(secondStart(otherSocket, "other"), Start::Raised);
  EXPECT_EQ(firstRaised, std::vector<QByteArray>{"first"});
  EXPECT_EQ(otherRaised, std::vector<QByteArray>{"other"});
}

TEST_F(RunningCopyTest, ASocketLeftByAKilledCopyDoesNotKeepTheProgramFromStarting) {
  const int fd = bindSocket(socketPath(), false);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(socketPath()));

  RunningCopy next(socketPath());
  int raised = 0;
  ASSERT_EQ(next.start([&](const QByteArray&) { ++raised; }), Start::Running);
  EXPECT_EQ(secondStart(socketPath()), Start::Raised);  // the new copy answers in its place
  EXPECT_EQ(raised, 1);
}

TEST_F(RunningCopyTest, AnOrdinaryFileInThePlaceOfTheSocketIsReplacedToo) {
  QFile leftover(socketPath());
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("not a socket");
  leftover.close();
  RunningCopy next(socketPath());
  EXPECT_EQ(next.start(nullptr), Start::Running);
}

// A copy that holds the lock is alive, whatever its socket does: a start never takes its place.
TEST_F(RunningCopyTest, ACopyThatHoldsTheLockButDoesNotAnswerIsNeverReplaced) {
  struct Case {
    const char* what;
    bool socketFile;
    bool listening;
  };
  const Case cases[] = {
      {"stopped: its socket takes connections that nobody answers", true, true},
      {"its socket file refuses connections", true, false},
      {"no socket file at all", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(socketPath());
    const int lock = holdLock();
    ASSERT_GE(lock, 0);
    const int socket = c.socketFile ? bindSocket(socketPath(), c.listening) : -1;
    if (c.socketFile) {
      ASSERT_GE(socket, 0);
    }
    const ino_t before = inodeOf(socketPath());

    EXPECT_EQ(secondStart(socketPath(), {}, kShortWaits), Start::NotAnswering);
    EXPECT_EQ(inodeOf(socketPath()), before);  // the socket file is the same one, or still none

    if (socket >= 0) ::close(socket);
    ::close(lock);
  }
}

// Two starts at once: the one that took the lock may not listen yet when the other asks.
TEST_F(RunningCopyTest, AStartThatLostTheLockWaitsForTheWinnerToListen) {
  int lock = holdLock();
  ASSERT_GE(lock, 0);
  std::atomic<int> result{-1};
  std::thread second([&] { result = int(RunningCopy(socketPath()).start(nullptr)); });
  QThread::msleep(1000);  // the second start has found the lock taken and asks meanwhile
  ::close(lock);
  RunningCopy winner(socketPath());
  int raised = 0;
  ASSERT_EQ(winner.start([&](const QByteArray&) { ++raised; }), Start::Running);
  waitUntil([&] { return result >= 0; }, 20000);
  second.join();
  EXPECT_EQ(Start(result.load()), Start::Raised);
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace zedade
