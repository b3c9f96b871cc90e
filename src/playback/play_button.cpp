#include "playback/play_button.h"

#include <QLineEdit>

#include "config/line_address.h"
#include "platform/clipboard.h"
#include "platform/html_viewer.h"
#include "platform/qt_text.h"

namespace zedade {

void PlayClipboardAddress(QLineEdit& editBox, HtmlViewer& browser, const std::string& line) {
  editBox.setText(ToQString(ReadClipboardText()));
  const Text pageAddress = FromQString(editBox.text());
  browser.setAddress(LinePlayAddress(line, pageAddress));
}

}  // namespace zedade
