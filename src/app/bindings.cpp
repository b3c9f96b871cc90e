#include "app/bindings.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/html_viewer.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window_layer.h"
#include "playback/hand_over.h"
#include "playback/line_menu.h"
#include "playback/line_window.h"
#include "playback/new_window_guard.h"
#include "playback/play_button.h"
#include "search/search_handlers.h"
#include "ui/full_parse_window.h"
#include "ui/list_view.h"
#include "ui/main_window.h"
#include "ui/main_window_timers.h"
#include "ui/site_directory.h"
#include "ui/tree_box.h"

namespace zedade {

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
  for (const PlayButton& play : playButtons) {
    QLineEdit* editBox = play.editBox;
    const auto playThrough = [&window, &guardedWindows, editBox](const std::string& line) {
      PlayClipboardAddress(*editBox, *window.browser(), line);
      GuardWindowTree(guardedWindows, HandleOf(window.browser()));
    };
    QObject::connect(play.button, &QPushButton::clicked, &window,
                     [playThrough, line = play.line.address] { playThrough(line); });
    AttachLineMenu(*play.button,
                   {play.line, lists, playThrough, [addresses, &lists] { OpenLineWindow(addresses, lists); },
                    [&window] { return window.browser()->latestStream(); }, addresses.externalPlayer,
                    [&window] { QuietAfterHandOver(*window.browser()); }});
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
  const auto playThrough = [&window](const std::string& line) {
    PlayClipboardAddress(*window.addressBox(), *window.browser(), line);
  };
  QObject::connect(window.playButton(), &QPushButton::clicked, &window,
                   [playThrough, line = lists.buttonLines.full.address] { playThrough(line); });
  AttachLineMenu(*window.playButton(),
                 {lists.buttonLines.full, lists, playThrough, [addresses, &lists] { OpenLineWindow(addresses, lists); },
                  [&window] { return window.browser()->latestStream(); }, addresses.externalPlayer,
                  [&window] { QuietAfterHandOver(*window.browser()); }});
}

void OpenLineWindow(const Addresses& addresses, StartLists& lists) {
  LineWindow::Open({lists, addresses.startVideoPage});
}

void OpenFullParseWindow(const Addresses& addresses, StartLists& lists) {
  ui::FullParseWindow::Open(
      [&addresses, &lists](ui::FullParseWindow& window) { BindFullParseWindow(window, addresses, lists); });
}

}  // namespace zedade
