#include "ui/keyboard.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace zedade::ui {
namespace {

// Return works as Space does: the button goes down on the press and is clicked on the release, once.
// Presses that come while it is down are repeats, whether or not the toolkit marks them (a key held
// down in the X server, or one sent to the window, may come as presses alone).
class ReturnPresses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = static_cast<QPushButton*>(watched);
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(key)) return false;
        // Only a plain Return or Enter (the keypad's carries the keypad modifier).
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!m_down && !key->isAutoRepeat() && button->isEnabled()) {
          m_down = true;
          button->setDown(true);
        }
        return true;
      }
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(key) || !m_down) return false;
        if (key->isAutoRepeat()) return true;
        m_down = false;
        if (button->isDown()) {
          button->setDown(false);
          button->click();
        }
        return true;
      }
      case QEvent::FocusOut:
      case QEvent::Hide:
      case QEvent::EnabledChange:
        // The key was let go somewhere else, or the button can no longer be pressed: no click.
        if (m_down) {
          m_down = false;
          button->setDown(false);
        }
        return false;
      default: return false;
    }
  }

 private:
  static bool isReturn(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

  bool m_down = false;  // pressed by Return or Enter, not yet released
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
