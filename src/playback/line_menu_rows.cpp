#include "playback/line_menu_rows.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "config/line_address.h"
#include "platform/shown_name.h"
#include "playback/line_ranking.h"
#include "playback/switching_text.h"

namespace zedade {
namespace {

// How many code points of a name or host an entry shows: enough to tell lines apart, never wider
// than a small screen.
constexpr size_t kMostNameChars = 40;
constexpr size_t kMostHostChars = 48;

size_t codePoints(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// ShownName of `name`, cut so that what it shows (its pictures of hidden characters included)
// stays within `most` code points besides the isolate around it.
std::string shownCut(std::string_view name, size_t most) {
  size_t keep = most;
  for (;;) {
    std::string shown = ShownName(CutForMenu(name, keep));
    const size_t length = codePoints(shown) - 2;
    if (length <= most || keep <= 1) return shown;
    keep = std::min(keep - 1, std::max<size_t>(1, keep * most / length));
  }
}

// One line in list order, and the subscription it came from (none for the others).
struct Candidate {
  const Line* line;
  const std::string* subscription;
};

std::string rowText(const Candidate& candidate, const LineRecord* record, bool failedRecently) {
  std::string text;
  if (candidate.subscription) text = shownCut(*candidate.subscription, kMostNameChars) + "：";
  text += shownCut(candidate.line->name, kMostNameChars);
  const std::string host = LineHost(candidate.line->address);
  if (!host.empty()) text += "  (" + CutForMenu(host, kMostHostChars) + ")";
  if (failedRecently) {
    text += "  最近失败";
  } else if (record && record->verdict.kind == LineVerdictKind::Video && record->timeToMedia) {
    text += "  " + MediaTimeText(*record->timeToMedia);
  }
  return text;
}

}  // namespace

std::string CutForMenu(std::string_view utf8, size_t most) {
  if (codePoints(utf8) <= most) return std::string(utf8);
  size_t seen = 0;
  size_t end = 0;
  for (; end < utf8.size(); ++end) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && seen++ == most - 1) break;
  }
  return std::string(utf8.substr(0, most == 0 ? 0 : end)) + "…";
}

LineMenuRows RankedMenuLines(const Line& ownLine, const MenuLines& lines, std::string_view pageAddress,
                             const PlayMemory& memory, WallTime now, size_t most) {
  // Every line in list order, with its place in that order.
  const auto forEachLine = [&](const auto& visit) {
    size_t index = 0;
    if (lines.personal) {
      for (const Line& line : *lines.personal) visit(Candidate{&line, nullptr}, index++);
    }
    for (const MenuLines::Subscribed& subscribed : lines.subscribed) {
      if (!subscribed.lines) continue;
      for (const Line& line : *subscribed.lines) visit(Candidate{&line, &subscribed.name}, index++);
    }
    for (const Line& line : lines.buttons) visit(Candidate{&line, nullptr}, index++);
    return index;
  };
  // The own line is the menu's button's among the buttons' lines, or one more line when it is not there.
  const size_t count = forEachLine([](const Candidate&, size_t) {});
  size_t own = count;
  const auto ownButton = std::find(lines.buttons.begin(), lines.buttons.end(), ownLine);
  if (ownButton != lines.buttons.end()) own = count - lines.buttons.size() + static_cast<size_t>(ownButton - lines.buttons.begin());

  // What is remembered of a line. Most lines of a long list have no record: a small bit table of
  // the records' hashes, which stays in the cache, answers for them without touching the map.
  std::unordered_map<std::string_view, const LineRecord*> records;
  records.reserve(memory.lines().size());
  std::vector<bool> mayHave(std::max<size_t>(64, memory.lines().size() * 16));
  const std::hash<std::string_view> hash;
  LineMenuRows result;
  for (const auto& [address, record] : memory.lines()) {
    records.emplace(address, &record);
    mayHave[hash(address) % mayHave.size()] = true;
    if (FailedRecently(record, now)) result.changesAt = std::min(result.changesAt, record.when + kRecentFailure.count());
  }
  const auto recordOf = [&](const std::string& address) -> const LineRecord* {
    if (records.empty()) return nullptr;
    const size_t h = hash(address);
    if (!mayHave[h % mayHave.size()]) return nullptr;
    const auto found = records.find(address);
    return found == records.end() ? nullptr : found->second;
  };
  const std::string site = SiteOf(pageAddress);
  const std::string siteLine = site.empty() ? std::string() : memory.lineForSite(site);

  // The head of SwitchingOrder without ordering, or even holding, every line, so that a list of
  // tens of thousands of lines opens about as fast as a short one: one pass keeps the `kept` best
  // ranked lines, enough to give `most` + 1 distinct addresses (a line listed again has its first
  // place's rank, so it sorts after it and is passed over); a list with many repeats takes another
  // pass keeping more.
  struct Ranked {
    SwitchingRank rank;
    size_t index;
    Candidate candidate;
  };
  const auto before = [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
  };
  std::vector<Ranked> order;
  for (size_t kept = most + 8;; kept *= 2) {
    std::vector<Ranked> best;  // a heap, the worst kept on top
    best.reserve(kept);
    forEachLine([&](const Candidate& candidate, size_t index) {
      if (index == own) return;
      const std::string& address = candidate.line->address;
      const Ranked ranked{RankOf(!siteLine.empty() && address == siteLine, recordOf(address), now), index, candidate};
      if (best.size() < kept) {
        best.push_back(ranked);
        std::push_heap(best.begin(), best.end(), before);
      } else if (before(ranked, best.front())) {
        std::pop_heap(best.begin(), best.end(), before);
        best.back() = ranked;
        std::push_heap(best.begin(), best.end(), before);
      }
    });
    std::sort_heap(best.begin(), best.end(), before);
    const Candidate ownCandidate{own < count ? &*ownButton : &ownLine, nullptr};
    order = {Ranked{{}, own, ownCandidate}};
    std::unordered_set<std::string_view> seen{ownCandidate.line->address};
    for (const Ranked& ranked : best) {
      if (order.size() > most) break;
      if (seen.insert(ranked.candidate.line->address).second) order.push_back(ranked);
    }
    if (order.size() > most || best.size() < kept) break;
  }

  result.more = order.size() > most;
  for (const Ranked& ranked : order) {
    if (result.rows.size() == most) break;
    const LineRecord* record = recordOf(ranked.candidate.line->address);
    const bool failedRecently = record && FailedRecently(*record, now);
    result.rows.push_back({rowText(ranked.candidate, record, failedRecently), ranked.candidate.line->address,
                           ranked.index == own, failedRecently});
  }
  return result;
}

std::vector<RecentMenuEntry> RecentMenuEntries(const PlayMemory& memory) {
  std::vector<RecentMenuEntry> entries;
  for (const RecentPage& page : RecentPages(memory.history(), kRecentMenuPages)) {
    entries.push_back({shownCut(page.label, kMostNameChars), page.page, page.line});
  }
  return entries;
}

}  // namespace zedade
