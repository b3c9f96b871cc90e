#pragma once

#include "config/addresses.h"
#include "playback/browser_guard.h"
#include "playback/start_lists.h"

namespace zedade {

namespace ui {
class MainWindow;
class FullParseWindow;
}  // namespace ui

// The event bindings of the windows: each control event to the handler that serves it. `lists`
// must outlive the windows (the program owns it).
void BindMainWindow(ui::MainWindow& window, const Addresses& addresses, StartLists& lists,
                    SubclassTable& guardedWindows);
void BindFullParseWindow(ui::FullParseWindow& window, const Addresses& addresses, StartLists& lists);

// The handler of "全网解析": opens the second player window, or brings the open one forward.
void OpenFullParseWindow(const Addresses& addresses, StartLists& lists);

// "线路管理…" of a line menu: opens the line window, or brings the open one forward.
void OpenLineWindow(const Addresses& addresses, StartLists& lists);

}  // namespace zedade
