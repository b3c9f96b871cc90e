#include "playback/line_menu_rows.h"

#include <algorithm>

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
  std::vector<Candidate> candidates;
  if (lines.personal) {
    for (const Line& line : *lines.personal) candidates.push_back({&line, nullptr});
  }
  for (const MenuLines::Subscribed& subscribed : lines.subscribed) {
    if (!subscribed.lines) continue;
    for (const Line& line : *subscribed.lines) candidates.push_back({&line, &subscribed.name});
  }
  const auto buttons = static_cast<std::ptrdiff_t>(candidates.size());
  for (const Line& line : lines.buttons) candidates.push_back({&line, nullptr});
  // The own line is the menu's button's among the buttons' lines, or one more line when it is not there.
  const auto ownAt = std::find_if(candidates.begin() + buttons, candidates.end(),
                                  [&](const Candidate& c) { return *c.line == ownLine; });
  const auto own = static_cast<size_t>(ownAt - candidates.begin());
  if (ownAt == candidates.end()) candidates.push_back({&ownLine, nullptr});

  std::vector<std::string> addresses;
  addresses.reserve(candidates.size());
  for (const Candidate& candidate : candidates) addresses.push_back(candidate.line->address);
  const std::vector<size_t> order = SwitchingOrder(StandingsOf(addresses, pageAddress, memory), own, now);

  LineMenuRows result;
  for (const size_t index : order) {
    if (result.rows.size() == most) {
      result.more = true;
      break;
    }
    const Candidate& candidate = candidates[index];
    const LineRecord* record = memory.line(candidate.line->address);
    const bool failedRecently = record && FailedRecently(*record, now);
    result.rows.push_back(
        {rowText(candidate, record, failedRecently), candidate.line->address, index == own, failedRecently});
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
