#pragma once

#include <functional>
#include <optional>
#include <string>

#include "config/lines_file.h"
#include "platform/media_request.h"

class QMenu;
class QPushButton;
class QWidget;

namespace zedade {

struct StartLists;

// What a play button's line menu offers. The functions left empty are entries the menu shows
// disabled (or, for 自动换线, not at all).
struct LineMenuActions {
  Line ownLine;                                              // the button's own line, shown first and marked
  StartLists& lists;                                         // the lines and what is remembered, at opening
  std::function<void(const std::string& line)> play;         // plays the clipboard's address through a line
  std::function<void()> manageLines;                         // opens the line window
  std::function<std::optional<MediaStream>()> latestStream;  // the button's browser's latest stream
  std::string externalPlayer;                                // the program that plays it
  std::function<void()> handedOver;                          // after the player has started with it
  std::function<void(bool on)> setAutoSwitch = {};                // the person's choice of 自动换线
  std::function<void()> nextLine = {};                            // as F8: the next line of the switching order
  std::function<void()> previousLine = {};                        // as Shift+F8: the previous one
  // Plays `page` through `line` (a choice of 最近播放).
  std::function<void(const std::string& page, const std::string& line)> playPage = {};
};

// Gives `button` its line menu: a right press on it, or the Menu key or Shift+F10 while it has the
// focus, opens the menu beside it, always whole on the screen. The menu reads as the ranking a
// press of the button would follow (RankedMenuLines, for the clipboard's address): the button's own
// line (marked), then at most 19 more, then "更多线路…" (the line window) when some were left out;
// then "自动换线" (checkable), "下一条线路", "上一条线路", "最近播放" (the last pages played, each
// played again through its line) and "清除播放记录"; then "用外部播放器播放" and "复制视频地址"
// (enabled once the button's browser has seen a stream); "线路管理…" last. Choosing a line plays
// through it once; the button keeps its own line.
void AttachLineMenu(QPushButton& button, LineMenuActions actions);

// The line menu of `button` while it is open; null otherwise.
QMenu* OpenLineMenu(const QWidget& button);

}  // namespace zedade
