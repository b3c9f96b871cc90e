#include "ui/keyboard.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace zedade::ui {
namespace {

class ReturnPresses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Only a plain Return or Enter (the keypad's carries the keypad modifier), once per press.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

}  // namespace

void PressOnReturn(QPushButton* button) { button->installEventFilter(new ReturnPresses(button)); }

void SetReadingTabOrder(QWidget* window) {
  struct Stop {
    QWidget* widget;
    QPoint place;
  };
  std::vector<Stop> stops;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window)) continue;
    // Controls inside a control (a browser's view, a list's viewport) follow their control.
    QWidget* parent = widget->parentWidget();
    bool inner = false;
    for (; parent && parent != window; parent = parent->parentWidget()) {
      if (parent->focusPolicy() != Qt::NoFocus || parent->focusProxy()) inner = true;
    }
    if (inner) continue;
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (place.isEmpty() || !place.intersects(window->rect())) {
      widget->setFocusPolicy(Qt::NoFocus);  // out of sight: no Tab stop
      continue;
    }
    stops.push_back({widget, place.topLeft()});
  }
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    return a.place.y() != b.place.y() ? a.place.y() < b.place.y() : a.place.x() < b.place.x();
  });
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

}  // namespace zedade::ui
