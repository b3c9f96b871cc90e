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

// What a play button's line menu offers.
struct LineMenuActions {
  Line ownLine;                                              // the button's own line, shown first and marked
  const StartLists& lists;                                   // its personal lines, as they stand at opening
  std::function<void(const std::string& line)> play;         // plays the clipboard's address through a line
  std::function<void()> manageLines;                         // opens the line window
  std::function<std::optional<MediaStream>()> latestStream;  // the button's browser's latest stream
  std::string externalPlayer;                                // the program that plays it
  std::function<void()> handedOver;                          // after the player has started with it
};

// Gives `button` its line menu: a right press on it, or the Menu key or Shift+F10 while it has the
// focus, opens the menu beside it. The menu lists the button's own line, then every line of the
// personal list as it stands when the menu opens (name and host), "用外部播放器播放" and "复制视频地址"
// (enabled once the button's browser has seen a stream), and "线路管理…". Choosing a line plays
// through it once; the button keeps its own line.
void AttachLineMenu(QPushButton& button, LineMenuActions actions);

// The line menu of `button` while it is open; null otherwise.
QMenu* OpenLineMenu(const QWidget& button);

}  // namespace zedade
