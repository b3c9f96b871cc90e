#pragma once

#include <functional>

#include "ui/form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zedade {
class HtmlViewer;
}

namespace zedade::ui {

class ListView;
class TreeBox;

// The start window: the browser, the play buttons, the search box and list, the site tree, the
// scrolling notice and the clock.
class MainWindow final : public Form {
  Q_OBJECT

 public:
  MainWindow();
  // The window from a layout of the same controls with some left out (a benchmark leaves out the
  // browser, so that no browser process starts); a left-out control's accessor returns null.
  explicit MainWindow(const WindowSpec& layout);

  // Loads the window: creates it with its controls (its timers start), runs the created handler,
  // then shows it, centred, unless the handler asked for its destruction (or ended the program).
  static MainWindow* Load(const std::function<void(MainWindow&)>& createdHandler);

  // Queues the window's destruction; the message loop carries it out, so the caller may go on
  // using the window until then.
  void requestDestroy();
  bool destroyRequested() const { return m_destroyRequested; }

  HtmlViewer* browser() const;
  ListView* resultList() const;
  TreeBox* siteTree() const;

  // The play buttons, each with the edit box, out of sight, that holds the address it plays.
  QPushButton* universalPlayButton() const;
  QLineEdit* universalAddressBox() const;
  QPushButton* backupPlayButton() const;
  QLineEdit* backupAddressBox() const;
  QPushButton* sparePlayButton() const;
  QLineEdit* spareAddressBox() const;
  QPushButton* fullParseButton() const;  // opens the full parse window
  QPushButton* contactButton() const;
  QPushButton* helpButton() const;

  QLineEdit* searchBox() const;
  QPushButton* searchButton() const;

  QLabel* notice() const;      // scrolled by the marquee timer
  QLabel* clockLabel() const;  // the date and time, set by the clock timer
  QLabel* banner() const;      // recoloured by the clock timer with the notice
  Timer* marqueeTimer() const;
  Timer* clockTimer() const;

  // Shows the announcement's notice and starts the decorations: the marquee scrolls every 5 ms,
  // the clock and the colours change every 500 ms. A notice longer than kMaxNoticeCharacters is cut
  // there (never inside a surrogate pair); its line breaks show as spaces, as it is one line.
  void startDecorations(const QString& noticeText);

  // The marquee moves the notice's label, not the text inside it, so no more of the notice ever
  // shows than the label's 1,024 pixels. 4,096 characters are four per pixel, more than any font
  // draws there, so the cut never changes what a person sees; and whatever the announcement sends
  // (megabytes, right-to-left text or line breaks, which are laid out whole at every recolouring),
  // drawing the notice costs no more than drawing this many characters.
  static constexpr qsizetype kMaxNoticeCharacters = 4096;

 private:
  void setUpResultList();
  void setUpSiteTree();

  bool m_destroyRequested = false;
};

}  // namespace zedade::ui
