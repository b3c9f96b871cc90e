#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>
#include <optional>

#include "platform/host_filter.h"
#include "platform/media_request.h"

namespace zedade {

// Watches the requests of one page (every frame and worker of it): the place where the program
// learns what a page fetches. The engine's profile-wide interceptor cannot tell which page asked,
// so each page gets its own watch. It reports each media request: a video or audio element's
// source, or a fetch whose address names a stream (MediaKindOf). It also holds the request filter:
// a request for a blocked host is never made. One more watch sits on the browsers' profile: it
// sees the requests that no page's watch sees (a pop-up's first page is requested before the
// pop-up's page exists), so the filter holds for them too.
class RequestWatch final : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  // A page's watch filters every request of the page. The profile's filters only top frames: it
  // runs before the page's and would leave the page's nothing to count.
  enum class Scope { Page, Profile };
  explicit RequestWatch(QObject* parent = nullptr, Scope scope = Scope::Page)
      : QWebEngineUrlRequestInterceptor(parent), m_scope(scope) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  int mediaRequestsSeen() const { return m_mediaRequests; }
  int blockedRequests() const { return m_blockedRequests; }

  // The filter that every watch consults; set at start, before the first page loads.
  static void SetHostFilter(std::shared_ptr<const HostFilter> filter);
  // The list of that filter that blocks the address's host, if any.
  static std::optional<HostList> BlockedBy(const QUrl& url);

 signals:
  // `url` was requested as media of that kind; `page` is the address of the page that asked (its top frame).
  void mediaRequested(const QUrl& url, const QUrl& page, MediaKind kind);

 private:
  Scope m_scope;
  int m_mediaRequests = 0;
  int m_blockedRequests = 0;
};

}  // namespace zedade
