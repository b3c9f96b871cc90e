/*
 * Gives Qt widgets integer window handles and lets each window have a procedure that receives its
 * right-button and context-menu events as messages. A message counts as handled unless the
 * procedure ends in DefaultWindowProcedure, and only an unhandled message reaches Qt. A widget
 * must first get a handle through HandleOf; SetWindowProcedure then installs an event filter on
 * it. A previous procedure is passed on through CallWindowProcedure. Registry entries go when
 * their widget or filter is destroyed.
 */
#include "platform/window_layer.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace zedade {
namespace {

// Turns a widget's right-button and context-menu events into messages for its procedure. Every
// other event passes untouched.
class ProcedureFilter final : public QObject {
 public:
  // The filter is the widget's child, so it is destroyed with the widget.
  ProcedureFilter(WindowHandle handle, QObject* parent) : QObject(parent), m_handle(handle) {}

  // Until a procedure is set, every message reaches the default, so Qt handles it.
  WindowProcedure procedure = DefaultWindowProcedure;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning false lets the event go on to the widget, so other buttons are never touched.
        if (mouse->button() != Qt::RightButton) return false;
        const uint32_t message = event->type() == QEvent::MouseButtonPress     ? msg::kRightButtonDown
                                 : event->type() == QEvent::MouseButtonRelease ? msg::kRightButtonUp
                                                                               : msg::kRightButtonDoubleClick;
        const bool handled = dispatch(message, mouse->position().toPoint());
        // Only the press and the release decide whether a following mouse context menu is
        // suppressed. The release that follows a double click updates it again.
        if (message != msg::kRightButtonDoubleClick) m_rightButtonSwallowed = handled;
        return handled;
      }
      case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // A menu that the mouse's right button brings up belongs to that button's messages: it
        // opens only if they reached the widget.
        if (menu->reason() == QContextMenuEvent::Mouse) return m_rightButtonSwallowed;
        // A keyboard-invoked menu gets screen coordinates, while mouse messages get widget
        // coordinates.
        return dispatch(msg::kContextMenu, menu->globalPos());
      }
      default: return false;
    }
  }

 private:
  bool dispatch(uint32_t message, QPoint point);

  WindowHandle m_handle;
  bool m_rightButtonSwallowed = false;
};

// Two-way maps between widgets and handles. The QPointer reads null once its widget is gone.
// Handles start at 1, so 0 means "no window", and they are never given out again.
struct Registry {
  std::unordered_map<WindowHandle, QPointer<QWidget>> widgets;
  std::unordered_map<const QWidget*, WindowHandle> handles;
  std::unordered_map<WindowHandle, ProcedureFilter*> filters;
  WindowHandle next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Set by DefaultWindowProcedure: the message went all the way down to Qt's own handling.
thread_local bool t_reachedDefault = false;

bool ProcedureFilter::dispatch(uint32_t message, QPoint point) {
  // y goes in the high 16 bits and x in the low 16. For example, (10, 3) becomes 0x0003000A.
  // Negative coordinates keep only their low 16 bits.
  const intptr_t lParam = (static_cast<intptr_t>(point.y() & 0xFFFF) << 16) | (point.x() & 0xFFFF);
  // The outer flag is saved and restored, so a procedure that dispatches another message does not
  // change the outer message's answer.
  const bool outer = t_reachedDefault;
  t_reachedDefault = false;
  procedure(m_handle, message, 0, lParam);
  const bool handled = !t_reachedDefault;
  t_reachedDefault = outer;
  return handled;
}

// An existing filter is returned even when create is false. A new one is made only for a live
// widget.
ProcedureFilter* filterOf(WindowHandle window, bool create) {
  Registry& r = registry();
  if (auto it = r.filters.find(window); it != r.filters.end()) return it->second;
  QWidget* widget = WidgetOf(window);
  if (!widget || !create) return nullptr;
  auto* filter = new ProcedureFilter(window, widget);
  widget->installEventFilter(filter);
  r.filters[window] = filter;
  // Erasing on destruction keeps a stale pointer from being found for the handle.
  QObject::connect(filter, &QObject::destroyed, [window] { registry().filters.erase(window); });
  return filter;
}

}  // namespace

intptr_t DefaultWindowProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) {
  // The flag tells dispatch that the message fell through to Qt; the returned 0 is not used.
  t_reachedDefault = true;
  return 0;
}

WindowHandle HandleOf(QWidget* widget) {
  if (!widget) return 0;
  Registry& r = registry();
  // The same widget always gets the same handle.
  if (auto it = r.handles.find(widget); it != r.handles.end()) return it->second;
  const WindowHandle handle = r.next++;
  r.handles[widget] = handle;
  r.widgets[handle] = widget;
  // Both maps are cleared together, so a handle and its widget never outlive each other.
  QObject::connect(widget, &QObject::destroyed, [widget, handle] {
    registry().handles.erase(widget);
    registry().widgets.erase(handle);
  });
  return handle;
}

QWidget* WidgetOf(WindowHandle handle) {
  Registry& r = registry();
  auto it = r.widgets.find(handle);
  return it == r.widgets.end() ? nullptr : it->second.data();
}

// Walks from the topmost child down. after == 0 gives the topmost child, and otherwise the next
// child below after. If after is not a child of parent, the result is 0. Top-level windows are
// skipped, and each child returned is given a handle.
WindowHandle FindChildWindow(WindowHandle parent, WindowHandle after) {
  QWidget* widget = WidgetOf(parent);
  if (!widget) return 0;
  QWidget* previous = WidgetOf(after);
  bool take = after == 0;
  const QObjectList& children = widget->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {  // Qt keeps the top last
    auto* child = qobject_cast<QWidget*>(*it);
    if (!child || child->isWindow()) continue;
    if (take) return HandleOf(child);
    if (child == previous) take = true;
  }
  return 0;
}

WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  ProcedureFilter* filter = filterOf(window, true);
  // An unregistered or destroyed window gets nullptr, and no filter is made for it.
  if (!filter) return nullptr;
  // The old procedure is returned so that the new one can pass messages on to it.
  WindowProcedure previous = filter->procedure;
  filter->procedure = procedure;
  return previous;
}

WindowProcedure WindowProcedureOf(WindowHandle window) {
  // This only reads: it creates no filter.
  if (ProcedureFilter* filter = filterOf(window, false)) return filter->procedure;
  return WidgetOf(window) ? DefaultWindowProcedure : nullptr;
}

intptr_t CallWindowProcedure(WindowProcedure previous, WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
  // A null previous procedure falls back to the default, so the message reaches Qt.
  return previous ? previous(window, message, wParam, lParam) : DefaultWindowProcedure(window, message, wParam, lParam);
}

}  // namespace zedade
