#include "platform/request_watch.h"

namespace zedade {
namespace {

std::shared_ptr<const HostFilter>& filterSlot() {
  static std::shared_ptr<const HostFilter> filter;
  return filter;
}

}  // namespace

void RequestWatch::SetHostFilter(std::shared_ptr<const HostFilter> filter) { filterSlot() = std::move(filter); }

std::optional<HostList> RequestWatch::BlockedBy(const QUrl& url) {
  const std::shared_ptr<const HostFilter>& filter = filterSlot();
  if (!filter) return std::nullopt;
  return filter->blockedBy(url.host(QUrl::FullyEncoded).toStdString());
}

void RequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool topFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
  if (m_scope == Scope::Profile && !topFrame) return;
  if (const std::shared_ptr<const HostFilter>& filter = filterSlot()) {
    const std::string host = info.requestUrl().host(QUrl::FullyEncoded).toStdString();
    if (const std::optional<HostList> list = filter->blockedBy(host)) {
      info.block(true);
      ++m_blockedRequests;
      return;
    }
  }
  if (m_scope == Scope::Profile) return;
  const std::optional<MediaKind> kind = MediaKindOf(info.requestUrl().toString(QUrl::FullyEncoded).toStdString(),
                                                    info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia);
  if (!kind) return;
  ++m_mediaRequests;
  emit mediaRequested(info.requestUrl(), info.firstPartyUrl(), *kind);
}

}  // namespace zedade
