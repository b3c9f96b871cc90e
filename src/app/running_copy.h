#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace zedade {

// One running copy of the program per user and display. The first copy listens on a local socket
// in the user's runtime folder; a later start asks it to bring its window to the front and ends.
// A socket file left by a copy that crashed or was killed answers nobody: it is removed and the new
// copy listens in its place.
class RunningCopy final : public QObject {
  Q_OBJECT

 public:
  // `socketPath`: the socket's file (DefaultSocketPath() for the program).
  explicit RunningCopy(QString socketPath);

  // The socket for the current user and display: $XDG_RUNTIME_DIR (or the toolkit's private
  // fallback folder) and the display's name. Needs the application object.
  static QString DefaultSocketPath();

  // Asks a running copy to come to the front, handing on the desktop's activation token of this
  // start (Wayland's XDG_ACTIVATION_TOKEN; may be empty), without which a compositor may refuse to
  // give the running copy the focus. true when one answered: this start should end.
  bool askRunningCopyToRaise(const QByteArray& activationToken = {});

  // Becomes the running copy: every later start calls `raise` with its token (on this thread, from
  // the event loop). false when the socket cannot be made; the program then runs without the guard.
  bool listen(std::function<void(const QByteArray& activationToken)> raise);

  const QString& socketPath() const { return m_socketPath; }

 private:
  void onNewConnection();

  QString m_socketPath;
  QLocalServer m_server;
  std::function<void(const QByteArray&)> m_raise;
};

}  // namespace zedade
