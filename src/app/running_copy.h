#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace zedade {

// How long a start that does not hold the lock waits for the running copy.
struct RunningCopyWaits {
  int connectMs = 1000;  // one write of the request
  int answerMs = 5000;   // from the first try to connect to the answer, retries included
};

// One running copy of the program per user and display. The running copy holds a lock file beside
// its socket for its whole life (the kernel lets go of it when the process ends, however it ends),
// and listens on a local socket in the user's runtime folder; a later start that cannot take the
// lock asks the running copy to bring its window to the front and ends. Only the lock's holder may
// replace a socket file, so a socket left by a copy that crashed or was killed is replaced, and one
// of a copy that is alive but stopped or busy never is.
class RunningCopy final : public QObject {
  Q_OBJECT

 public:
  using Waits = RunningCopyWaits;

  enum class Start {
    Running,       // this start holds the lock and listens: it is the running copy
    Raised,        // the running copy answered: this start should end
    NotAnswering,  // another copy holds the lock but did not answer in time: this start should end
    Unguarded,     // the lock or the socket cannot be made: the program runs without the guard
  };

  // `socketPath`: the socket's file (DefaultSocketPath() for the program); the lock is beside it.
  explicit RunningCopy(QString socketPath, Waits waits = {});
  ~RunningCopy() override;

  // The socket for the current user and display: $XDG_RUNTIME_DIR (or the toolkit's private
  // fallback folder) and the display's name. Needs the application object.
  static QString DefaultSocketPath();
  // The lock file beside a socket: "zedade-_0.socket" → "zedade-_0.lock".
  static QString LockPathFor(const QString& socketPath);

  // Takes the lock and listens, or else asks the running copy to come to the front, handing on the
  // desktop's activation token of this start (Wayland's XDG_ACTIVATION_TOKEN; may be empty),
  // without which a compositor may refuse to give the running copy the focus. Once Running, every
  // later start calls `raise` with its token (on this thread, from the event loop).
  Start start(std::function<void(const QByteArray& activationToken)> raise, const QByteArray& activationToken = {});

  const QString& socketPath() const { return m_socketPath; }

 private:
  bool askRunningCopyToRaise(const QByteArray& activationToken, bool lockHeld);
  bool listen();
  void onNewConnection();

  QString m_socketPath;
  Waits m_waits;
  int m_lockFd = -1;
  QLocalServer m_server;
  std::function<void(const QByteArray&)> m_raise;
};

}  // namespace zedade
