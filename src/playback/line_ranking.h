#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/play_memory.h"

namespace zedade {

// What the order of lines goes by for one line.
struct LineStanding {
  std::string address;          // the line's address: the same address is the same line
  bool playedThisSite = false;  // the line that last played a page of the copied address's site
  std::optional<LineRecord> last;
};

// A failure this recent puts a line at the end of the order.
inline constexpr std::chrono::seconds kRecentFailure{3600};
// Whether `record` is such a failure at `now`.
bool FailedRecently(const LineRecord& record, WallTime now);

// The order in which a play tries lines (indexes into `lines`). `lines` is in list order: the
// personal lines as listed, then the subscribed lines, then the buttons' own lines; a line whose
// address came before is left out. The chosen line (the pressed button's own, or the one picked
// from the line menu or the history) comes first; then the others:
//   1. the line that last played a page of the same site;
//   2. lines whose last verdict is "has video", fastest first by time to the first media request
//      (a time not known after the known ones);
//   3. lines not yet judged, or judged otherwise more than an hour ago, in list order;
//   4. lines that failed (no video, or the page did not open) in the last hour, the site's line
//      among them, in list order.
// Within a group, ties keep list order.
std::vector<size_t> SwitchingOrder(const std::vector<LineStanding>& lines, std::optional<size_t> chosen, WallTime now);

// Where a line other than the chosen one stands in SwitchingOrder: lower first, ties in list order.
// For those who need only the head of the order (the line menu) without ordering every line.
struct SwitchingRank {
  int group = 3;             // 1 to 4, as above
  bool timeUnknown = false;  // in group 2: no time to media known
  long long timeToMedia = 0;  // in group 2: milliseconds
  auto operator<=>(const SwitchingRank&) const = default;
};
SwitchingRank RankOf(bool playedThisSite, const LineRecord* last, WallTime now);

// The standings of `addresses` (in list order) for a play of `pageAddress`, from what `memory` holds.
std::vector<LineStanding> StandingsOf(const std::vector<std::string>& addresses, std::string_view pageAddress,
                                      const PlayMemory& memory);

}  // namespace zedade
