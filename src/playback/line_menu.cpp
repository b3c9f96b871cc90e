/*
 * Builds and opens a play button's line menu. AttachLineMenu installs a MenuTrigger event filter
 * on the button. The filter turns context-menu events, the Menu key and Shift+F10 into showMenu,
 * which builds a new self-deleting QMenu in four sections: ranked lines, switching and history,
 * the latest stream, then line management. The ranked rows come from RankedMenuLines for the
 * clipboard's text. They are kept in the trigger's RankedCache between openings and worked out
 * anew only when the cache key differs or the time of the next change has come. OpenLineMenu finds
 * the open menu among the button's direct children by its object name.
 */
#include "playback/line_menu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include <cstdio>
#include <tuple>

#include "playback/line_menu_rows.h"
#include "playback/player_launch.h"
#include "playback/start_lists.h"

namespace zedade {
namespace {

// A menu entry's text shows an '&' as itself, not as the mark of a shortcut letter.
QString entryText(const std::string& utf8) {
  // Qt reads a single '&' in action text as the mark of a shortcut letter, so each one is doubled:
  // "A&B" becomes "A&&B" and shows as "A&B".
  return QString::fromStdString(utf8).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Personal lines are taken by pointer, button lines by value, and each subscription state that
// holds a list is added under its subscription's name; states without a list are skipped. The
// pointers refer into `lists` itself.
MenuLines menuLinesOf(const StartLists& lists) {
  MenuLines lines{&lists.personalLines.lines(), {}, lists.buttonLines.all()};
  if (lists.subscriptions) {
    for (const subscription::SubscriptionState& state : lists.subscriptions->states()) {
      if (state.list) lines.subscribed.push_back({state.subscription.name, &state.list->lines});
    }
  }
  return lines;
}

// The menu's lines as last worked out, kept while what they come from stays as it was: ranking a
// long personal list anew at every opening would make the menu slow to open.
struct RankedCache {
  // Everything the cached rows depend on besides time: two revisions, each subscribed list's
  // serial, the time it was taken and its lines' storage address and size, and the copied
  // address's site. Any field that differs makes addLines rank again.
  struct Key {
    uint64_t personal = 0;
    uint64_t memory = 0;
    std::vector<std::tuple<uint64_t, int64_t, const void*, size_t>> subscribed;  // serial, taken, lines
    std::string site;
    bool operator==(const Key&) const = default;
  };
  // Empty until the first opening, so the first opening always ranks.
  std::optional<Key> key;
  LineMenuRows rows;
};

// Subscriptions are visited in the same order and with the same has-a-list test as in menuLinesOf,
// so equal keys stand for the same subscribed lists in the same order.
RankedCache::Key keyOf(const StartLists& lists, const std::string& pageAddress) {
  RankedCache::Key key{lists.personalLines.revision(), lists.playMemory.revision(), {}, SiteOf(pageAddress)};
  if (lists.subscriptions) {
    for (const subscription::SubscriptionState& state : lists.subscriptions->states()) {
      if (state.list) {
        key.subscribed.emplace_back(state.list->fields.serial, state.takenAt, state.list->lines.data(),
                                    state.list->lines.size());
      }
    }
  }
  return key;
}

void addLines(QMenu& menu, const LineMenuActions& actions, RankedCache& cache) {
  const std::string pageAddress = QGuiApplication::clipboard()->text().toStdString();
  const WallTime now = QDateTime::currentSecsSinceEpoch();
  RankedCache::Key key = keyOf(actions.lists, pageAddress);
  // Rows are reused only while the key matches and `now` is before changesAt. changesAt is the
  // earliest moment a recent failure stops being recent: a failure recorded at 1000 makes it 4600,
  // and from then on the menu ranks again.
  if (!cache.key || !(*cache.key == key) || now >= cache.rows.changesAt) {
    cache.rows = RankedMenuLines(actions.ownLine, menuLinesOf(actions.lists), pageAddress, actions.lists.playMemory, now);
    cache.key = std::move(key);
  }
  const LineMenuRows& ranked = cache.rows;
  for (const LineMenuRow& row : ranked.rows) {
    QAction* action = menu.addAction(entryText(row.text));
    // Only the own row is checkable, and it is always checked, which marks it.
    action->setCheckable(row.own);
    action->setChecked(row.own);
    // The lambda copies the play function and the address, so the entry does not depend on the
    // cache's rows, which a later opening can replace.
    QObject::connect(action, &QAction::triggered, &menu, [play = actions.play, address = row.address] { play(address); });
  }
  if (ranked.more) {
    QAction* more = menu.addAction(QStringLiteral("更多线路…"));
    QObject::connect(more, &QAction::triggered, &menu, [manageLines = actions.manageLines] { manageLines(); });
  }
}

// 自动换线 appears only when setAutoSwitch is given. Its check mark comes from AutoSwitchOn with the
// play settings, the remembered choice and whether any personal line exists.
void addSwitching(QMenu& menu, const LineMenuActions& actions) {
  StartLists& lists = actions.lists;
  if (actions.setAutoSwitch) {
    QAction* autoSwitch = menu.addAction(QStringLiteral("自动换线"));
    autoSwitch->setCheckable(true);
    autoSwitch->setChecked(
        AutoSwitchOn(lists.playSettings, lists.playMemory.autoSwitch(), !lists.personalLines.lines().empty()));
    QObject::connect(autoSwitch, &QAction::toggled, &menu, [set = actions.setAutoSwitch](bool on) { set(on); });
  }
  // An empty step gives a disabled entry with no connection. Text after a tab shows as shortcut
  // text only; it binds no key.
  const auto addStep = [&](const QString& text, const std::function<void()>& step) {
    QAction* action = menu.addAction(text);
    action->setEnabled(static_cast<bool>(step));
    if (step) QObject::connect(action, &QAction::triggered, &menu, [step] { step(); });
  };
  addStep(QStringLiteral("下一条线路\tF8"), actions.nextLine);
  addStep(QStringLiteral("上一条线路\tShift+F8"), actions.previousLine);

  QMenu* recent = menu.addMenu(QStringLiteral("最近播放"));
  recent->setObjectName(QStringLiteral("recentPlays"));
  const std::vector<RecentMenuEntry> entries = RecentMenuEntries(lists.playMemory);
  for (const RecentMenuEntry& entry : entries) {
    QAction* action = recent->addAction(entryText(entry.text));
    QObject::connect(action, &QAction::triggered, &menu,
                     [playPage = actions.playPage, entry] { playPage(entry.page, entry.line); });
  }
  // The submenu is disabled when there are no entries or no playPage. Each entry's lambda holds
  // its own copy of the entry.
  recent->menuAction()->setEnabled(!entries.empty() && actions.playPage);
  QAction* clear = menu.addAction(QStringLiteral("清除播放记录"));
  clear->setEnabled(!lists.playMemory.history().empty());
  // `lists` is captured by reference, so the StartLists must outlive the menu. A failed clear is
  // only reported on stderr.
  QObject::connect(clear, &QAction::triggered, &menu, [&lists] {
    if (const std::optional<std::string> problem = lists.playMemory.clearHistory()) {
      std::fprintf(stderr, "zedade: the play history could not be cleared: %s\n", problem->c_str());
    }
  });
}

void addStream(QMenu& menu, const LineMenuActions& actions) {
  // The stream is asked for once, when the menu is built. Without latestStream or without a
  // stream, both entries stay disabled and unconnected.
  const std::optional<MediaStream> stream = actions.latestStream ? actions.latestStream() : std::nullopt;
  QAction* playOutside = menu.addAction(QStringLiteral("用外部播放器播放"));
  QAction* copyAddress = menu.addAction(QStringLiteral("复制视频地址"));
  playOutside->setEnabled(stream.has_value());
  copyAddress->setEnabled(stream.has_value());
  if (stream) {
    QObject::connect(playOutside, &QAction::triggered, &menu,
                     [player = actions.externalPlayer, s = *stream, handedOver = actions.handedOver] {
                       // handedOver runs only when StartExternalPlayer reports that the player
                       // started. The stream is the copy taken when the menu was built.
                       if (StartExternalPlayer(player, s) && handedOver) handedOver();
                     });
    QObject::connect(copyAddress, &QAction::triggered, &menu,
                     [url = stream->url] { QGuiApplication::clipboard()->setText(QString::fromStdString(url)); });
  }
}

// A new menu is built at each opening. It is a child of the button, deleted when closed, and
// `popup` returns at once.
void showMenu(QPushButton& button, const LineMenuActions& actions, RankedCache& cache, const QPoint& globalPosition) {
  auto* menu = new QMenu(&button);
  menu->setObjectName(QStringLiteral("lineMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  addLines(*menu, actions, cache);
  menu->addSeparator();
  addSwitching(*menu, actions);
  menu->addSeparator();
  addStream(*menu, actions);
  menu->addSeparator();
  QAction* manage = menu->addAction(QStringLiteral("线路管理…"));
  QObject::connect(manage, &QAction::triggered, menu, [manageLines = actions.manageLines] { manageLines(); });
  menu->popup(globalPosition);
}

// Opens the menu on a context-menu event (a right press, or the platform's menu key) and on the
// Menu key and Shift+F10 themselves.
class MenuTrigger final : public QObject {
 public:
  // As a child of the button, the filter is deleted with it; its actions and rank cache last as
  // long.
  MenuTrigger(QPushButton& button, LineMenuActions actions)
      : QObject(&button), m_button(button), m_actions(std::move(actions)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) {
      const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      // A mouse event opens the menu at the pointer; any other reason (such as a menu key) opens
      // it below the button.
      const QPoint at = menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos() : belowButton();
      showMenu(m_button, m_actions, m_cache, at);
      // Returning true consumes the event, so the button does not handle it as well.
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool menuKey = key->key() == Qt::Key_Menu;
      // The modifiers must be exactly Shift: Ctrl+Shift+F10 does not open the menu.
      const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
      if (menuKey || shiftF10) {
        showMenu(m_button, m_actions, m_cache, belowButton());
        return true;
      }
    }
    return false;
  }

 private:
  // The button's bottom-left corner in screen coordinates.
  QPoint belowButton() const { return m_button.mapToGlobal(QPoint(0, m_button.height())); }

  QPushButton& m_button;
  LineMenuActions m_actions;
  RankedCache m_cache;
};

}  // namespace

void AttachLineMenu(QPushButton& button, LineMenuActions actions) {
  // This policy makes Qt send ContextMenu events to the button, where the filter catches them.
  button.setContextMenuPolicy(Qt::DefaultContextMenu);
  button.installEventFilter(new MenuTrigger(button, std::move(actions)));
}

QMenu* OpenLineMenu(const QWidget& button) {
  // A closed menu is deleted later, not at once, so it can still be a child; only a visible one
  // counts.
  for (QMenu* menu : button.findChildren<QMenu*>(QStringLiteral("lineMenu"), Qt::FindDirectChildrenOnly)) {
    if (menu->isVisible()) return menu;
  }
  return nullptr;
}

}  // namespace zedade
