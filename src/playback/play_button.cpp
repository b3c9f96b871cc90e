#include "playback/play_button.h"

#include <QLineEdit>

#include "platform/clipboard.h"
#include "platform/qt_text.h"

namespace zedade {

Text TakeClipboardAddress(QLineEdit& editBox) {
  editBox.setText(ToQString(ReadClipboardText()));
  return FromQString(editBox.text());
}

}  // namespace zedade
