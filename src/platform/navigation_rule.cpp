#include "platform/navigation_rule.h"

#include <QUrl>

namespace zedade {

bool IsWebAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool MayNavigate(const QUrl& url, bool mainFrame) {
  if (IsWebAddress(url)) return true;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("about")) {
    const QString page = url.path();
    return page == QLatin1String("blank") || (!mainFrame && page == QLatin1String("srcdoc"));
  }
  return !mainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob"));
}

}  // namespace zedade
