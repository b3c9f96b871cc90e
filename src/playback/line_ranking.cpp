/*
 * Ranks lines for switching between them. RankOf places one line in one of four groups, testing
 * for a recent failure first, so a recent failure ranks last even for the site's line.
 * SwitchingOrder puts the chosen line first, drops later lines with an address already seen, and
 * stable-sorts the rest by rank. StandingsOf gathers, for each address, what RankOf needs from
 * PlayMemory.
 */
#include "playback/line_ranking.h"

#include <algorithm>
#include <set>

namespace zedade {

bool FailedRecently(const LineRecord& record, WallTime now) {
  // Any verdict other than Video counts as a failure. The bound is strict: with `when` at 1000,
  // 4599 is still recent and 4600 is not.
  return record.verdict.kind != LineVerdictKind::Video && now - record.when < kRecentFailure.count();
}

SwitchingRank RankOf(bool playedThisSite, const LineRecord* last, WallTime now) {
  if (last && FailedRecently(*last, now)) return {4};
  if (playedThisSite) return {1};
  if (last && last->verdict.kind == LineVerdictKind::Video) {
    // By time to media, an unknown time after every known one.
    return {2, !last->timeToMedia, last->timeToMedia ? last->timeToMedia->count() : 0};
  }
  return {3};
}

std::vector<size_t> SwitchingOrder(const std::vector<LineStanding>& lines, std::optional<size_t> chosen, WallTime now) {
  // A chosen index out of range is treated as no choice.
  const bool hasChosen = chosen && *chosen < lines.size();
  std::set<std::string_view> seen;
  // Seeding `seen` with the chosen line's address drops every later line with that address.
  if (hasChosen) seen.insert(lines[*chosen].address);
  std::vector<size_t> others;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (hasChosen && i == *chosen) continue;
    if (seen.insert(lines[i].address).second) others.push_back(i);
  }

  std::vector<SwitchingRank> ranks;
  ranks.reserve(lines.size());
  // Ranks are worked out for every line, dropped ones included, so they can be indexed by position
  // in `lines`.
  for (const LineStanding& line : lines) ranks.push_back(RankOf(line.playedThisSite, line.last ? &*line.last : nullptr, now));
  // stable_sort keeps list order among equal ranks.
  std::stable_sort(others.begin(), others.end(), [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
  std::vector<size_t> order;
  if (hasChosen) order.push_back(*chosen);
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

std::vector<LineStanding> StandingsOf(const std::vector<std::string>& addresses, std::string_view pageAddress,
                                      const PlayMemory& memory) {
  const std::string site = SiteOf(pageAddress);
  // With no site in the copied address, no line is marked as the site's line.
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
