#include "app/bindings.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "platform/html_viewer.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window_layer.h"
#include "playback/hand_over.h"
#include "playback/line_menu.h"
#include "playback/line_window.h"
#include "playback/new_window_guard.h"
#include "playback/play_button.h"
#include "playback/switching_controller.h"
#include "search/search_handlers.h"
#include "ui/full_parse_window.h"
#include "ui/list_view.h"
#include "ui/main_window.h"
#include "ui/main_window_timers.h"
#include "ui/site_directory.h"
#include "ui/tree_box.h"

namespace zedade {
namespace {

// F8 and Shift+F8 in `window`, its page included: the next or the previous line for the browser
// that played last.
void BindNextLineKeys(QWidget& window) {
  for (const auto& [keys, direction] : {std::pair{QKeySequence(Qt::Key_F8), 1},
                                        std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F8), -1}}) {
    auto* shortcut = new QShortcut(keys, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [direction] {
      if (SwitchingController* controller = SwitchingController::LastPlayed()) controller->nextLine(direction);
    });
  }
}

// The line menu of a play button whose browser `switching` plays in: its choices go through the
// switching, as a press does.
LineMenuActions LineMenuOf(const Line& ownLine, StartLists& lists, SwitchingController* switching,
                           std::function<void(const std::string&)> playThrough, std::function<void()> manageLines,
                           HtmlViewer* browser, const std::string& externalPlayer) {
  LineMenuActions actions{ownLine,
                          lists,
                          std::move(playThrough),
                          std::move(manageLines),
                          [browser] { return browser->latestStream(); },
                          externalPlayer,
                          [browser] { QuietAfterHandOver(*browser); }};
  actions.setAutoSwitch = [&lists](bool on) { SetAutoSwitch(lists, on); };
  actions.nextLine = [switching] { switching->nextLine(1); };
  actions.previousLine = [switching] { switching->nextLine(-1); };
  // The history keeps page addresses as UTF-8; a play takes the program's own text.
  actions.playPage = [switching](const std::string& page, const std::string& line) { switching->play(Gbk(page), line); };
  return actions;
}

}  // namespace

void BindMainWindow(ui::MainWindow& window, const Addresses& addresses, StartLists& lists,
                    SubclassTable& guardedWindows) {
  struct PlayButton {
    QPushButton* button;
    QLineEdit* editBox;
    Line line;
  };
  const ButtonLines& lines = lists.buttonLines;
  const PlayButton playButtons[] = {
      {window.universalPlayButton(), window.universalAddressBox(), lines.universal},
      {window.backupPlayButton(), window.backupAddressBox(), lines.backup},
      {window.sparePlayButton(), window.spareAddressBox(), lines.spare},
  };
  // Each load of a line, the switching's own included, is guarded as a press's.
  auto* switching = new SwitchingController(
      *window.browser(), lists, [&window, &guardedWindows] { GuardWindowTree(guardedWindows, HandleOf(window.browser())); },
      [addresses, &lists] { OpenLineWindow(addresses, lists); });
  BindNextLineKeys(window);
  for (const PlayButton& play : playButtons) {
    QLineEdit* editBox = play.editBox;
    const auto playThrough = [switching, editBox](const std::string& line) {
      switching->play(TakeClipboardAddress(*editBox), line);
    };
    QObject::connect(play.button, &QPushButton::clicked, &window, [switching, editBox, line = play.line.address] {
      switching->press(TakeClipboardAddress(*editBox), line);
    });
    AttachLineMenu(*play.button, LineMenuOf(play.line, lists, switching, playThrough,
                                            [addresses, &lists] { OpenLineWindow(addresses, lists); },
                                            window.browser(), addresses.externalPlayer));
  }
  QObject::connect(window.siteTree(), &ui::TreeBox::selectionChanged, &window, [&window, addresses](int how) {
    ui::OnSiteTreeSelectionChanged(how, window.siteTree()->selectionIndex(), addresses);
  });
  QObject::connect(window.contactButton(), &QPushButton::clicked, &window,
                   [link = addresses.contactLink()] { OpenAddress(link); });
  QObject::connect(window.helpButton(), &QPushButton::clicked, &window,
                   [] { ShowMessageBox(ui::HelpText(), mb::kOk); });
  QObject::connect(window.searchButton(), &QPushButton::clicked, &window,
                   [&window, addresses] { RunSearch(window, addresses); });
  QObject::connect(window.resultList(), &ui::ListView::leftButtonPressed, &window,
                   [&window, addresses](int x, int, int) { OnResultListPressed(window, addresses, x); });
  ui::BindMainWindowTimers(window);

  HtmlViewer* browser = window.browser();
  browser->setRequestFilter(lists.requestFilter);
  browser->setNewWindowHandler([browser] { return OpenNewWindowInPlace(*browser); });
  QObject::connect(window.fullParseButton(), &QPushButton::clicked, &window,
                   [addresses, &lists] { OpenFullParseWindow(addresses, lists); });
}

void BindFullParseWindow(ui::FullParseWindow& window, const Addresses& addresses, StartLists& lists) {
  window.browser()->setRequestFilter(lists.requestFilter);
  auto* switching =
      new SwitchingController(*window.browser(), lists, {}, [addresses, &lists] { OpenLineWindow(addresses, lists); });
  BindNextLineKeys(window);
  const auto playThrough = [switching, &window](const std::string& line) {
    switching->play(TakeClipboardAddress(*window.addressBox()), line);
  };
  QObject::connect(window.playButton(), &QPushButton::clicked, &window,
                   [switching, &window, line = lists.buttonLines.full.address] {
                     switching->press(TakeClipboardAddress(*window.addressBox()), line);
                   });
  AttachLineMenu(*window.playButton(), LineMenuOf(lists.buttonLines.full, lists, switching, playThrough,
                                                  [addresses, &lists] { OpenLineWindow(addresses, lists); },
                                                  window.browser(), addresses.externalPlayer));
}

void OpenLineWindow(const Addresses& addresses, StartLists& lists) {
  LineWindow::Open({lists, addresses.startVideoPage});
}

void OpenFullParseWindow(const Addresses& addresses, StartLists& lists) {
  ui::FullParseWindow::Open(
      [&addresses, &lists](ui::FullParseWindow& window) { BindFullParseWindow(window, addresses, lists); });
}

}  // namespace zedade
