#pragma once

#include <string>

class QLineEdit;

namespace zedade {

class HtmlViewer;

// A press of a play button: the clipboard's text goes into the button's edit box, is read back,
// and the browser is sent to its play address through `line` (a prefix followed by it, or a
// template with it filled in). Nothing is checked or reported; an empty clipboard plays the empty
// address.
void PlayClipboardAddress(QLineEdit& editBox, HtmlViewer& browser, const std::string& line);

}  // namespace zedade
