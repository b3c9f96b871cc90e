#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace zedade {

// Watches the requests of one page (every frame and worker of it): the place where the program
// learns what a page fetches. The engine's profile-wide interceptor cannot tell which page asked,
// so each page gets its own watch. It reports each media request: a video or audio element's
// source, or a fetch whose path names a stream (IsStreamPath).
class RequestWatch final : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  explicit RequestWatch(QObject* parent = nullptr) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  int mediaRequestsSeen() const { return m_mediaRequests; }

 signals:
  // `url` was requested as media; `page` is the address of the page that asked (its top frame).
  void mediaRequested(const QUrl& url, const QUrl& page);

 private:
  int m_mediaRequests = 0;
};

}  // namespace zedade
