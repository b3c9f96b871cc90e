#pragma once

namespace zedade::ui {

class MainWindow;

// The main window's two timers: the marquee timer scrolls the notice; the clock timer shows the
// date and time in the clock label and gives the notice and the banner new random text colours.
void BindMainWindowTimers(MainWindow& window);

// One tick of each timer (bound above; tests call them directly).
void MarqueeTick(MainWindow& window);
void ClockTick(MainWindow& window);

}  // namespace zedade::ui
