#include "platform/request_watch.h"

#include <QWebEngineProfile>

#include "platform/media_request.h"

namespace zedade {
namespace {

// A few are enough: the record is read when the blocked load fails, moments later.
constexpr size_t kKeptBlockedPages = 8;

QUrl withoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

}  // namespace

RequestWatch* RequestWatch::OfProfile(const QWebEngineProfile& profile) {
  return profile.findChild<RequestWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

std::optional<HostList> RequestWatch::blockedPage(const QUrl& url) const {
  const QUrl wanted = withoutFragment(url);
  for (auto page = m_blockedPages.rbegin(); page != m_blockedPages.rend(); ++page) {
    if (page->first == wanted) return page->second;
  }
  return std::nullopt;
}

std::optional<HostList> BlockedPageLoad(const RequestWatch& pageWatch, const QWebEngineProfile& profile,
                                        const QUrl& url) {
  if (const RequestWatch* profileWatch = RequestWatch::OfProfile(profile)) {
    if (const std::optional<HostList> list = profileWatch->blockedPage(url)) return list;
  }
  return pageWatch.blockedPage(url);
}

void RequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool topFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
  if (m_scope == Scope::Profile && !topFrame) return;
  if (const std::shared_ptr<const RequestFilter> filter = m_filter.lock()) {
    const std::optional<HostList> list =
        filter->hosts.blockedBy(info.requestUrl().host(QUrl::FullyEncoded).toStdString());
    if (list) {
      info.block(true);
      ++m_blockedRequests;
      if (topFrame) {
        m_blockedPages.emplace_back(withoutFragment(info.requestUrl()), *list);
        if (m_blockedPages.size() > kKeptBlockedPages) m_blockedPages.pop_front();
      }
      return;
    }
  }
  if (m_scope == Scope::Profile) return;
  const std::optional<MediaKind> kind = MediaKindOf(info.requestUrl().toString(QUrl::FullyEncoded).toStdString(),
                                                    info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia);
  if (!kind) return;
  emit mediaRequested(info.requestUrl(), info.firstPartyUrl(), *kind);
}

}  // namespace zedade
