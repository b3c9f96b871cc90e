#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

#include "platform/host_filter.h"

namespace zedade {

// Watches the requests of one page (every frame and worker of it): the place where the program
// learns what a page fetches. The engine's profile-wide interceptor cannot tell which page asked,
// so each page gets its own watch. It reports each media request: a video or audio element's
// source, or a fetch whose path names a stream (IsStreamPath). It also holds the request filter:
// a request for a blocked host is never made; a blocked page is reported so that its browser can
// say so.
class RequestWatch final : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  explicit RequestWatch(QObject* parent = nullptr) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  int mediaRequestsSeen() const { return m_mediaRequests; }
  int blockedRequests() const { return m_blockedRequests; }

  // The filter that every watch consults; set at start, before the first page loads.
  static void SetHostFilter(std::shared_ptr<const HostFilter> filter);

 signals:
  // `url` was requested as media; `page` is the address of the page that asked (its top frame).
  void mediaRequested(const QUrl& url, const QUrl& page);
  // A page (a top frame) was not loaded because `list` blocks its host.
  void pageBlocked(const QUrl& url, zedade::HostList list);

 private:
  int m_mediaRequests = 0;
  int m_blockedRequests = 0;
};

}  // namespace zedade
