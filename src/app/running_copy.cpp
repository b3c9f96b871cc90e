#include "app/running_copy.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

#include "app/instance_key.h"

namespace zedade {
namespace {

// One line each way: "raise" and the activation token, if any; then "raised".
constexpr QByteArrayView kRaiseRequest = "raise";
constexpr QByteArrayView kRaisedAnswer = "raised\n";
// A live copy answers from its event loop at once; a copy busy in a long handler still answers
// within this time, since its nested loops (message boxes, the announcement's wait) keep running.
constexpr int kAnswerMs = 5000;
constexpr int kConnectMs = 1000;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

RunningCopy::RunningCopy(QString socketPath) : m_socketPath(std::move(socketPath)) {
  // Only the user who runs the program may reach its socket.
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &RunningCopy::onNewConnection);
}

QString RunningCopy::DefaultSocketPath() {
  const std::string name = InstanceSocketName(QGuiApplication::platformName().toStdString(), environment("DISPLAY"),
                                              environment("WAYLAND_DISPLAY"));
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + QString::fromStdString(name);
}

bool RunningCopy::askRunningCopyToRaise(const QByteArray& activationToken) {
  QLocalSocket socket;
  socket.connectToServer(m_socketPath);
  if (!socket.waitForConnected(kConnectMs)) return false;  // nobody there, or a stale socket file
  // A token is printable ASCII without spaces; anything else is not handed on.
  const bool plain =
      std::all_of(activationToken.begin(), activationToken.end(), [](char c) { return c > ' ' && c < 127; });
  socket.write(kRaiseRequest.toByteArray() +
               (plain && !activationToken.isEmpty() ? ' ' + activationToken : QByteArray()) + '\n');
  if (!socket.waitForBytesWritten(kConnectMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
  return answer == kRaisedAnswer;
}

bool RunningCopy::listen(std::function<void(const QByteArray&)> raise) {
  m_raise = std::move(raise);
  if (m_server.listen(m_socketPath)) return true;
  // A socket file is there, but askRunningCopyToRaise() found nobody answering behind it: a copy
  // that crashed or was killed left it.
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
