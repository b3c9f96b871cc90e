#include "platform/hardened_page.h"

#include <QCoreApplication>

#include "platform/navigation_rule.h"
#include "platform/page_permissions.h"

namespace zedade {
namespace {

// The question Qt WebEngine asks through javaScriptConfirm when a page's beforeunload handler wants
// the user to stay.
QString leaveQuestion() {
  return QCoreApplication::translate(
      "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

}  // namespace

HardenedPage::HardenedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  DenyEveryPermission(this);
}

// A page's own confirm() with the leave question's very text gets "yes" too; it learns nothing.
bool HardenedPage::javaScriptConfirm(const QUrl&, const QString& text) { return text == leaveQuestion(); }

bool HardenedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (MayNavigate(url, isMainFrame)) return true;
  navigationRefused(url);
  return false;
}

}  // namespace zedade
