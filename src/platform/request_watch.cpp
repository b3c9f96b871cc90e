#include "platform/request_watch.h"

#include <QWebEngineProfile>

#include "platform/media_request.h"

namespace zedade {

RequestWatch* RequestWatch::OfProfile(const QWebEngineProfile& profile) {
  return profile.findChild<RequestWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

void RequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool topFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
  if (m_scope == Scope::Profile && !topFrame) return;
  if (const std::shared_ptr<const RequestFilter> filter = m_filter.lock()) {
    if (filter->hosts.blockedBy(info.requestUrl().host(QUrl::FullyEncoded).toStdString())) {
      info.block(true);
      ++m_blockedRequests;
      return;
    }
  }
  if (m_scope == Scope::Profile) return;
  const bool media = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia ||
                     IsStreamPath(info.requestUrl().path(QUrl::FullyEncoded).toStdString());
  if (media) emit mediaRequested(info.requestUrl(), info.firstPartyUrl());
}

}  // namespace zedade
