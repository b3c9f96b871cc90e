#pragma once

class QWebEnginePage;

namespace zedade {

// Refuses every permission the page asks for (location, notifications, camera, microphone, screen
// capture, clipboard reading) without asking anybody. The one place that knows which permission
// API the Qt WebEngine at hand offers.
void DenyEveryPermission(QWebEnginePage* page);

}  // namespace zedade
