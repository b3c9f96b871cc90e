#include "playback/line_menu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include "config/line_address.h"
#include "playback/player_launch.h"
#include "playback/start_lists.h"

namespace zedade {
namespace {

void showMenu(QPushButton& button, const LineMenuActions& actions, const QPoint& globalPosition) {
  auto* menu = new QMenu(&button);
  menu->setObjectName(QStringLiteral("lineMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto addLine = [&](const Line& line, const QString& text) {
    QAction* action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, menu,
                     [play = actions.play, address = line.address] { play(address); });
    return action;
  };
  QAction* own = addLine(actions.ownLine, QString::fromStdString(actions.ownLine.name));
  own->setCheckable(true);
  own->setChecked(true);
  for (const Line& line : actions.lists.personalLines.lines()) {
    addLine(line, QStringLiteral("%1  (%2)")
                      .arg(QString::fromStdString(line.name), QString::fromStdString(LineHost(line.address))));
  }
  menu->addSeparator();
  const std::optional<MediaStream> stream = actions.latestStream ? actions.latestStream() : std::nullopt;
  QAction* playOutside = menu->addAction(QStringLiteral("用外部播放器播放"));
  QAction* copyAddress = menu->addAction(QStringLiteral("复制视频地址"));
  playOutside->setEnabled(stream.has_value());
  copyAddress->setEnabled(stream.has_value());
  if (stream) {
    QObject::connect(playOutside, &QAction::triggered, menu,
                     [player = actions.externalPlayer, s = *stream, handedOver = actions.handedOver] {
                       if (StartExternalPlayer(player, s) && handedOver) handedOver();
                     });
    QObject::connect(copyAddress, &QAction::triggered, menu,
                     [url = stream->url] { QGuiApplication::clipboard()->setText(QString::fromStdString(url)); });
  }
  menu->addSeparator();
  QAction* manage = menu->addAction(QStringLiteral("线路管理…"));
  QObject::connect(manage, &QAction::triggered, menu, [manageLines = actions.manageLines] { manageLines(); });
  menu->popup(globalPosition);
}

// Opens the menu on a context-menu event (a right press, or the platform's menu key) and on the
// Menu key and Shift+F10 themselves.
class MenuTrigger final : public QObject {
 public:
  MenuTrigger(QPushButton& button, LineMenuActions actions)
      : QObject(&button), m_button(button), m_actions(std::move(actions)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) {
      const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      const QPoint at = menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos() : belowButton();
      showMenu(m_button, m_actions, at);
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool menuKey = key->key() == Qt::Key_Menu;
      const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
      if (menuKey || shiftF10) {
        showMenu(m_button, m_actions, belowButton());
        return true;
      }
    }
    return false;
  }

 private:
  QPoint belowButton() const { return m_button.mapToGlobal(QPoint(0, m_button.height())); }

  QPushButton& m_button;
  LineMenuActions m_actions;
};

}  // namespace

void AttachLineMenu(QPushButton& button, LineMenuActions actions) {
  button.setContextMenuPolicy(Qt::DefaultContextMenu);
  button.installEventFilter(new MenuTrigger(button, std::move(actions)));
}

QMenu* OpenLineMenu(const QWidget& button) {
  for (QMenu* menu : button.findChildren<QMenu*>(QStringLiteral("lineMenu"), Qt::FindDirectChildrenOnly)) {
    if (menu->isVisible()) return menu;
  }
  return nullptr;
}

}  // namespace zedade
