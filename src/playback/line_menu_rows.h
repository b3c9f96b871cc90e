#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/lines_file.h"
#include "playback/play_memory.h"

namespace zedade {

// The lines a line menu ranks, in list order: the personal lines, each subscribed list under its
// subscription's name, then the play buttons' own lines (the menu's button among them).
struct MenuLines {
  struct Subscribed {
    std::string name;
    const std::vector<Line>* lines = nullptr;
  };
  const std::vector<Line>* personal = nullptr;
  std::vector<Subscribed> subscribed;
  std::vector<Line> buttons;
};

// One line of the menu as it shows it.
struct LineMenuRow {
  std::string text;  // UTF-8: the name (under its subscription's), host, time to media or a failure mark
  std::string address;
  bool own = false;             // the button's own line, always first
  bool failedRecently = false;  // its last verdict, within the last hour, was a failure
  bool operator==(const LineMenuRow&) const = default;
};

struct LineMenuRows {
  std::vector<LineMenuRow> rows;
  bool more = false;  // lines were left out (the menu then offers the line window)
  // When the order changes by time alone (a failure stops being recent); never: the largest time.
  WallTime changesAt = std::numeric_limits<WallTime>::max();
};

// A line menu shows at most this many lines.
inline constexpr size_t kLineMenuMostLines = 20;

// The menu's lines for `ownLine`'s button while `pageAddress` is the copied address: the button's
// own line, then the others in the order a play from that button would try them (SwitchingOrder),
// at most `most` lines in all. Names are shown, never obeyed (ShownName), and cut so that no entry
// is wider than a screen.
LineMenuRows RankedMenuLines(const Line& ownLine, const MenuLines& lines, std::string_view pageAddress,
                             const PlayMemory& memory, WallTime now, size_t most = kLineMenuMostLines);

// One entry of "最近播放": the shown title (or address) of a page played lately and the line that
// played it.
struct RecentMenuEntry {
  std::string text;
  std::string page;
  std::string line;
  bool operator==(const RecentMenuEntry&) const = default;
};
inline constexpr size_t kRecentMenuPages = 10;
std::vector<RecentMenuEntry> RecentMenuEntries(const PlayMemory& memory);

// `utf8` cut to at most `most` code points, "…" in place of what was cut.
std::string CutForMenu(std::string_view utf8, size_t most);

}  // namespace zedade
