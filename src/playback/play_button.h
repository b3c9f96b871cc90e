#pragma once

#include "platform/text.h"

class QLineEdit;

namespace zedade {

// A press of a play button takes the page address so: the clipboard's text goes into the button's
// edit box and is read back. Nothing is checked; an empty clipboard gives an empty address (the
// line's own page). The switching controller plays it.
Text TakeClipboardAddress(QLineEdit& editBox);

}  // namespace zedade
