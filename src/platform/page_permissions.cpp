#include "platform/page_permissions.h"

#include <QWebEnginePage>
#include <QtWebEngineCore/qtwebenginecoreversion.h>

namespace zedade {

void DenyEveryPermission(QWebEnginePage* page) {
#if QTWEBENGINECORE_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // Qt 6.8 replaced the feature requests with permission objects (the old ones are deprecated).
  QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                   [](QWebEnginePermission permission) { permission.deny(); });
#else
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                     page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                   });
#endif
}

}  // namespace zedade
