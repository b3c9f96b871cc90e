#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zedade::testing {

// A loopback socket bound to a port of its own: listening (connections wait in its backlog and are
// never answered) or, closed at once, a port that nobody listens on. Gives the port; the listening
// socket is the caller's to close.
inline int LoopbackPort(bool listen, int* listeningFd = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  if (listen) ::listen(fd, 64);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (listen && listeningFd) {
    *listeningFd = fd;
  } else {
    ::close(fd);
  }
  return ntohs(address.sin_port);
}

// A loopback port that refuses every connection.
inline int RefusedPort() { return LoopbackPort(false); }

}  // namespace zedade::testing
