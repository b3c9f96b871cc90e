#include "playback/new_window_guard.h"

#include <QUrl>

#include "platform/html_viewer.h"
#include "platform/navigation_rule.h"

namespace zedade {

bool OpenNewWindowInPlace(HtmlViewer& browser) {
  const Text target = browser.statusText();
  if (IsWebAddress(NavigationUrl(target))) browser.setAddress(target);
  return false;
}

}  // namespace zedade
