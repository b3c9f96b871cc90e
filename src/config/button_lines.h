#pragma once

#include <vector>

#include "config/lines_file.h"

namespace zedade {

struct Addresses;

// The four play buttons' own lines, named by their buttons: 万能解析, 备用解析, 暂时停用 (main
// window) and 全网解析 (the full parse window). They come from the addresses; the line window shows
// them, nobody changes them.
struct ButtonLines {
  Line universal;
  Line backup;
  Line spare;
  Line full;

  std::vector<Line> all() const { return {universal, backup, spare, full}; }
};
ButtonLines ButtonLinesOf(const Addresses& addresses);

}  // namespace zedade
