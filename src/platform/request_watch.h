#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "platform/host_filter.h"
#include "platform/media_request.h"

class QWebEngineProfile;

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

  int blockedRequests() const { return m_blockedRequests; }

  // The filter this watch holds; none until set. The watch holds it weakly: whoever made the filter
  // (the program's start lists) keeps it alive.
  void setRequestFilter(const std::shared_ptr<const RequestFilter>& filter) { m_filter = filter; }
  std::shared_ptr<const RequestFilter> requestFilter() const { return m_filter.lock(); }

  // The watch on `profile`'s top-frame requests (Scope::Profile), made with the profile.
  static RequestWatch* OfProfile(const QWebEngineProfile& profile);

  // The list that blocked the top-frame request for `url`, when this watch blocked it (it keeps the
  // latest few it blocked).
  std::optional<HostList> blockedPage(const QUrl& url) const;

 signals:
  // `url` was requested as media of that kind; `page` is the address of the page that asked (its top frame).
  void mediaRequested(const QUrl& url, const QUrl& page, MediaKind kind);

 private:
  Scope m_scope;
  std::weak_ptr<const RequestFilter> m_filter;
  int m_blockedRequests = 0;
  std::deque<std::pair<QUrl, HostList>> m_blockedPages;  // newest last
};

// Whether the request filter stopped the load of `url` as the top frame of the page that
// `pageWatch` watches, and which list did: the profile's watch sees a top frame first and blocks it
// there (for a pop-up's first page the page's watch is not yet in place), else the page's own.
std::optional<HostList> BlockedPageLoad(const RequestWatch& pageWatch, const QWebEngineProfile& profile,
                                        const QUrl& url);

}  // namespace zedade
