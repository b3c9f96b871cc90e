#pragma once

class QPushButton;
class QWidget;

namespace zedade::ui {

// Return and the keypad's Enter press the button that has the focus as Space does: down on the
// press, clicked on the release.
void PressOnReturn(QPushButton* button);

// Takes the controls that nobody can see out of the Tab chain (a control of no width, or one that
// lies outside the window), and chains the others in reading order: top to bottom, and left to
// right within a row. Controls that are hidden stay out of the chain by themselves.
void SetReadingTabOrder(QWidget* window);

}  // namespace zedade::ui
