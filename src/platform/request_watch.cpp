#include "platform/request_watch.h"

#include "platform/media_request.h"

namespace zedade {

void RequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool media = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia ||
                     IsStreamPath(info.requestUrl().path(QUrl::FullyEncoded).toStdString());
  if (!media) return;
  ++m_mediaRequests;
  emit mediaRequested(info.requestUrl(), info.firstPartyUrl());
}

}  // namespace zedade
