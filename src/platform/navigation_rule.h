#pragma once

class QUrl;

namespace zedade {

// Where the program's browsers may go, whoever asks: a page, a pop-up, the new-window handler or
// the program itself. Pages are hostile: a local file, the browser's own resources or a handler of
// another scheme must stay out of their reach.

// An http or https address with a host.
bool IsWebAddress(const QUrl& url);

// A page in a browser's main frame may be a web address or about:blank (the empty page). A frame
// inside a page may also hold what its page made itself (data:, blob:, about:srcdoc); such content
// keeps the opaque or borrowed origin the engine gives it. Everything else is refused: file:,
// qrc:, view-source:, javascript: and any scheme a handler outside the browser would take.
bool MayNavigate(const QUrl& url, bool mainFrame);

}  // namespace zedade
