#pragma once

class QLabel;

namespace zedade {

class HtmlViewer;

// After the browser's stream went to an external player, so that it does not play twice: every
// video and audio element the program can reach is paused (the page's frames, and the frames of
// the same site inside them), the page is muted until it loads another page, and the browser says
// "已交给外部播放器" over its lower edge for a few seconds. Playing again in the page is the
// person's own choice.
void QuietAfterHandOver(HtmlViewer& browser);

// The browser's notice of a hand-over, once one happened (for tests); null before.
QLabel* HandOverNotice(const HtmlViewer& browser);

}  // namespace zedade
