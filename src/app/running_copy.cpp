#include "app/running_copy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/instance_key.h"

namespace zedade {
namespace {

// One line each way: "raise" and the activation token, if any; then "raised".
constexpr QByteArrayView kRaiseRequest = "raise";
constexpr QByteArrayView kRaisedAnswer = "raised\n";
// Between tries to reach a copy that holds the lock but does not listen yet.
constexpr int kRetryMs = 50;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// A live copy answers from its event loop at once; a copy busy in a long handler still answers
// within Waits::answerMs, since its nested loops (message boxes, the announcement's wait) keep running.
RunningCopy::RunningCopy(QString socketPath, Waits waits) : m_socketPath(std::move(socketPath)), m_waits(waits) {
  // Only the user who runs the program may reach its socket.
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &RunningCopy::onNewConnection);
}

RunningCopy::~RunningCopy() {
  // The socket file goes while the lock is still held: a start that takes the lock next makes its own.
  m_server.close();
  if (m_lockFd >= 0) ::close(m_lockFd);
}

QString RunningCopy::DefaultSocketPath() {
  const std::string name = InstanceSocketName(QGuiApplication::platformName().toStdString(), environment("DISPLAY"),
                                              environment("WAYLAND_DISPLAY"));
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + QString::fromStdString(name);
}

QString RunningCopy::LockPathFor(const QString& socketPath) {
  const QLatin1StringView suffix(".socket");
  return (socketPath.endsWith(suffix) ? socketPath.chopped(suffix.size()) : socketPath) + QLatin1StringView(".lock");
}

RunningCopy::Start RunningCopy::start(std::function<void(const QByteArray&)> raise,
                                      const QByteArray& activationToken) {
  m_raise = std::move(raise);
  // Close-on-exec: a player started by the program must not keep the lock after the program ends.
  m_lockFd = ::open(QFile::encodeName(LockPathFor(m_socketPath)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const auto takeLock = [this] { return m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0; };
  if (takeLock()) return listen() ? Start::Running : Start::Unguarded;
  const bool heldElsewhere = m_lockFd >= 0 && errno == EWOULDBLOCK;
  if (askRunningCopyToRaise(activationToken, heldElsewhere)) return Start::Raised;
  if (!heldElsewhere) return Start::Unguarded;
  // The holder may have ended while this start waited for it.
  if (takeLock()) return listen() ? Start::Running : Start::Unguarded;
  return Start::NotAnswering;
}

bool RunningCopy::askRunningCopyToRaise(const QByteArray& activationToken, bool lockHeld) {
  // A token is printable ASCII without spaces; anything else is not handed on.
  const bool plain =
      std::all_of(activationToken.begin(), activationToken.end(), [](char c) { return c > ' ' && c < 127; });
  const QByteArray request =
      kRaiseRequest.toByteArray() + (plain && !activationToken.isEmpty() ? ' ' + activationToken : QByteArray()) + '\n';
  // The holder of the lock may not listen yet (both started at once): it is tried again until the
  // time is up. Without a lock to go by, one try.
  const QDeadlineTimer deadline(m_waits.answerMs);
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(int(std::min<qint64>(m_waits.connectMs, deadline.remainingTime())))) {
      socket.write(request);
      if (!socket.waitForBytesWritten(m_waits.connectMs)) return false;
      QByteArray answer;
      while (!answer.endsWith('\n') && socket.waitForReadyRead(int(deadline.remainingTime()))) answer += socket.readAll();
      return answer == kRaisedAnswer;
    }
    if (!lockHeld || deadline.remainingTime() <= kRetryMs) return false;
    QThread::msleep(kRetryMs);
  }
}

bool RunningCopy::listen() {
  if (m_server.listen(m_socketPath)) return true;
  // This start holds the lock, so a socket file there is no live copy's: one that crashed or was
  // killed left it.
  QLocalServer::removeServer(m_socketPath);
  return m_server.listen(m_socketPath);
}

void RunningCopy::onNewConnection() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
      if (request.size() <= 2 && request[0] == kRaiseRequest) {
        if (m_raise) m_raise(request.value(1));
        socket->write(kRaisedAnswer.data(), kRaisedAnswer.size());
        socket->flush();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace zedade
