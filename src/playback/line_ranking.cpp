#include "playback/line_ranking.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace zedade {

bool FailedRecently(const LineRecord& record, WallTime now) {
  return record.verdict.kind != LineVerdictKind::Video && now - record.when < kRecentFailure.count();
}

std::vector<size_t> SwitchingOrder(const std::vector<LineStanding>& lines, std::optional<size_t> chosen, WallTime now) {
  const bool hasChosen = chosen && *chosen < lines.size();
  std::set<std::string_view> seen;
  if (hasChosen) seen.insert(lines[*chosen].address);
  std::vector<size_t> others;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (hasChosen && i == *chosen) continue;
    if (seen.insert(lines[i].address).second) others.push_back(i);
  }

  const auto group = [&](const LineStanding& line) {
    if (line.last && FailedRecently(*line.last, now)) return 4;
    if (line.playedThisSite) return 1;
    if (line.last && line.last->verdict.kind == LineVerdictKind::Video) return 2;
    return 3;
  };
  // Within "has video": by time to media, an unknown time after every known one.
  const auto speed = [&](const LineStanding& line) {
    const bool known = group(line) == 2 && line.last->timeToMedia;
    return std::make_tuple(!known, known ? line.last->timeToMedia->count() : 0);
  };
  std::stable_sort(others.begin(), others.end(), [&](size_t a, size_t b) {
    const int ga = group(lines[a]);
    const int gb = group(lines[b]);
    if (ga != gb) return ga < gb;
    return ga == 2 && speed(lines[a]) < speed(lines[b]);
  });
  std::vector<size_t> order;
  if (hasChosen) order.push_back(*chosen);
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

std::vector<LineStanding> StandingsOf(const std::vector<std::string>& addresses, std::string_view pageAddress,
                                      const PlayMemory& memory) {
  const std::string site = SiteOf(pageAddress);
  const std::string siteLine = site.empty() ? "" : memory.lineForSite(site);
  std::vector<LineStanding> standings;
  for (const std::string& address : addresses) {
    LineStanding standing{address, !siteLine.empty() && address == siteLine, std::nullopt};
    if (const LineRecord* record = memory.line(address)) standing.last = *record;
    standings.push_back(std::move(standing));
  }
  return standings;
}

}  // namespace zedade
