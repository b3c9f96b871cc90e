#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zedade::testing {

// Writes all of bytes to the socket, or as much as the peer takes before it goes away.
inline void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// A TCP server on 127.0.0.1 for answers an HTTP library will not give: a body shorter than its
// Content-Length, a stall mid-body, a size with no regard for Range, a proxy's view of a request.
// Each connection is served on a thread of its own: the server reads one request head, records
// its exact bytes, and hands the socket to the script, which writes the answer; the connection
// is closed when the script returns. Without a script the server listens but never accepts, so
// connections wait in its backlog.
class RawServer {
 public:
  using Script = std::function<void(int fd, const std::string& request)>;

  explicit RawServer(Script script, int backlog = 16) : m_script(std::move(script)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, backlog) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "raw server could not listen";
      return;
    }
    m_port = ntohs(address.sin_port);
    if (m_script) m_acceptor = std::thread([this] { acceptLoop(); });
  }

  // Releases the scripts held in holdUntilStopped, then waits for every connection's script.
  ~RawServer() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_stopped.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);  // wakes the acceptor
    if (m_acceptor.joinable()) m_acceptor.join();
    ::close(m_listener);
    for (std::thread& connection : m_connections) connection.join();
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  int port() const { return m_port; }

  std::vector<std::string> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

  // For scripts that hold their connection open without sending: returns when the server is
  // being destroyed.
  void holdUntilStopped() {
    std::unique_lock lock(m_mutex);
    m_stopped.wait(lock, [this] { return m_stopping; });
  }

 private:
  void acceptLoop() {
    for (;;) {
      const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::lock_guard lock(m_mutex);
      m_connections.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    }
    m_script(fd, request);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  Script m_script;
  int m_listener = -1;
  int m_port = 0;
  std::thread m_acceptor;
  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_stopping = false;
  std::vector<std::string> m_requests;
  std::vector<std::thread> m_connections;
};

}  // namespace zedade::testing
