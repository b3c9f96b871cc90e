#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "mini_http_server.h"

namespace zedade::testing {

// Pages for a browser under test on a loopback port: the test's handler answers each request, and
// every request's target is remembered.
class PageServer {
 public:
  // Listens and serves on a thread of its own; false when it cannot listen. The handler may use
  // port() and url(): the port is known before the first request.
  bool start(standin::MiniHttpServer::Handler pages) {
    m_server.setLogger([this](const standin::MiniHttpServer::Request& request) {
      std::lock_guard lock(m_mutex);
      m_targets.push_back(request.target);
    });
    m_server.handle(std::move(pages));
    if (m_server.listen(0) <= 0) return false;
    m_server.start();
    return true;
  }

  int port() const { return m_server.port(); }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port()) + path;
  }

  // The targets received so far, in order.
  std::vector<std::string> targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
  }
  bool received(const std::string& target) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end();
  }

 private:
  standin::MiniHttpServer m_server;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_targets;
};

}  // namespace zedade::testing
