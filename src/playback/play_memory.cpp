#include "playback/play_memory.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "config/user_file.h"
#include "platform/ascii.h"
#include "platform/atomic_file.h"

namespace zedade {
namespace {

using std::chrono::milliseconds;

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// The fields of an entry line, when it has exactly `count`.
std::optional<std::vector<std::string_view>> fields(std::string_view line, size_t count) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

std::optional<std::int64_t> number(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const auto value = ascii::ParseDecimal(negative ? text.substr(1) : text, 18);
  if (!value) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
}

std::string msText(const std::optional<milliseconds>& ms) { return ms ? std::to_string(ms->count()) : "-"; }

// "-" is none; a time to media is never negative.
std::optional<std::optional<milliseconds>> msOf(std::string_view text) {
  if (text == "-") return std::optional<milliseconds>();
  const auto value = number(text);
  if (!value || *value < 0) return std::nullopt;
  return std::optional<milliseconds>(milliseconds(*value));
}

constexpr std::array<std::pair<LineVerdictKind, std::string_view>, 3> kKindWords{{
    {LineVerdictKind::Video, "video"},
    {LineVerdictKind::NoVideo, "no-video"},
    {LineVerdictKind::CannotOpen, "cannot-open"},
}};
constexpr std::array<std::pair<LoadFailure, std::string_view>, 13> kFailureWords{{
    {LoadFailure::None, "none"},
    {LoadFailure::NameNotFound, "no-host"},
    {LoadFailure::Refused, "refused"},
    {LoadFailure::Tls, "tls"},
    {LoadFailure::HttpStatus, "http"},
    {LoadFailure::TimedOut, "timed-out"},
    {LoadFailure::Blocked, "blocked"},
    {LoadFailure::Other, "other"},
    {LoadFailure::UnsafePort, "unsafe-port"},
    {LoadFailure::Reset, "reset"},
    {LoadFailure::Certificate, "certificate"},
    {LoadFailure::TooManyRedirects, "redirects"},
    {LoadFailure::Aborted, "aborted"},
}};

template <typename Value, size_t N>
std::string_view wordOf(const std::array<std::pair<Value, std::string_view>, N>& words, Value value) {
  for (const auto& [v, word] : words) {
    if (v == value) return word;
  }
  return words.front().second;
}

template <typename Value, size_t N>
std::optional<Value> valueOf(const std::array<std::pair<Value, std::string_view>, N>& words, std::string_view word) {
  for (const auto& [v, w] : words) {
    if (w == word) return v;
  }
  return std::nullopt;
}

// Reads the entries of one file: `take` is called with each entry line and says whether it was one.
template <typename Take>
void readEntries(const std::string& path, std::vector<ConfigProblem>& problems, Take take) {
  const UserFileRead file = ReadUserFile(path, PlayMemory::kMaxStateFileBytes);
  if (file.state == ConfigFileState::Unreadable) {
    problems.push_back({path, 0, "", file.error + "; it is replaced at the next change"});
    return;
  }
  std::string_view text = file.bytes;
  int number = 0;
  int firstBad = 0;
  size_t bad = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (!take(line)) {
      if (bad++ == 0) firstBad = number;
    }
  }
  if (bad > 0) {
    problems.push_back({path, firstBad, "",
                        std::to_string(bad) + (bad == 1 ? " line is" : " lines are") +
                            " not an entry of this file; dropped at the next change"});
  }
}

}  // namespace

std::string SiteOf(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return "";
  std::string_view host = address.substr(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (!host.empty() && host.front() == '[') {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string site(host);
  for (char& c : site) c = ascii::Lower(c);
  if (site.starts_with("www.") && site.size() > 4) site.erase(0, 4);
  return site;
}

std::vector<RecentPage> RecentPages(const std::deque<PlayEntry>& history, size_t count) {
  struct Found {
    RecentPage page;
    bool titled = false;
    bool played = false;
  };
  std::vector<Found> found;
  for (auto play = history.rbegin(); play != history.rend(); ++play) {
    auto at = std::find_if(found.begin(), found.end(), [&](const Found& f) { return f.page.page == play->page; });
    if (at == found.end()) {
      if (found.size() == count) continue;
      found.push_back({{play->page, play->page, play->line}, false, play->played});
      at = found.end() - 1;
    } else if (!at->played && play->played) {
      at->page.line = play->line;
      at->played = true;
    }
    if (!at->titled && !play->title.empty()) {
      at->page.label = play->title;
      at->titled = true;
    }
  }
  std::vector<RecentPage> pages;
  for (Found& f : found) pages.push_back(std::move(f.page));
  return pages;
}

PlayMemory::PlayMemory(std::string folder, bool keepHistory)
    : m_folder(std::move(folder)), m_keepHistory(keepHistory) {}

std::string PlayMemory::path(const char* name) const { return (std::filesystem::path(m_folder) / name).string(); }

PlayMemory PlayMemory::Read(std::string folder, bool keepHistory) {
  PlayMemory memory(std::move(folder), keepHistory);
  if (memory.m_folder.empty()) return memory;
  readEntries(memory.path(kLinesFile), memory.m_problems, [&](std::string_view line) {
    const auto f = fields(line, 7);
    if (!f) return false;
    const auto when = number((*f)[0]);
    const auto kind = valueOf(kKindWords, (*f)[1]);
    const auto failure = valueOf(kFailureWords, (*f)[2]);
    const auto code = number((*f)[3]);
    const auto blocked = number((*f)[4]);
    const auto ms = msOf((*f)[5]);
    const auto address = unescaped((*f)[6]);
    if (!when || !kind || !failure || !code || !blocked || *blocked < 0 || !ms || !address || address->empty()) {
      return false;
    }
    const LineVerdict verdict{*kind, *failure, static_cast<int>(*code), static_cast<int>(*blocked)};
    memory.m_lines[*address] = {verdict, *when, *ms};
    return true;
  });
  readEntries(memory.path(kSitesFile), memory.m_problems, [&](std::string_view line) {
    const auto f = fields(line, 3);
    if (!f) return false;
    const auto when = number((*f)[0]);
    const auto site = unescaped((*f)[1]);
    const auto address = unescaped((*f)[2]);
    if (!when || !site || site->empty() || !address || address->empty()) return false;
    memory.m_sites[*site] = {*address, *when};
    return true;
  });
  if (keepHistory) {
    readEntries(memory.path(kHistoryFile), memory.m_problems, [&](std::string_view line) {
      const auto f = fields(line, 6);
      if (!f) return false;
      const auto when = number((*f)[0]);
      const std::string_view played = (*f)[1];
      const auto ms = msOf((*f)[2]);
      const auto address = unescaped((*f)[3]);
      const auto page = unescaped((*f)[4]);
      const auto title = unescaped((*f)[5]);
      if (!when || (played != "yes" && played != "no") || !ms || !address || !page || !title) return false;
      memory.m_history.push_back({*when, *page, *title, *address, played == "yes", *ms});
      if (memory.m_history.size() > kMaxPlayHistory) memory.m_history.pop_front();
      return true;
    });
  }
  readEntries(memory.path(kChoicesFile), memory.m_problems, [&](std::string_view line) {
    const auto f = fields(line, 2);
    if (!f) return false;
    if ((*f)[0] == "menu_hint" && (*f)[1] == "shown") {
      memory.m_menuHintShown = true;
      return true;
    }
    if ((*f)[0] != "auto_switch" || ((*f)[1] != "on" && (*f)[1] != "off")) return false;
    memory.m_autoSwitch = (*f)[1] == "on";
    return true;
  });
  memory.m_revision = NextRevision();
  return memory;
}

const LineRecord* PlayMemory::line(std::string_view address) const {
  const auto found = m_lines.find(address);
  return found == m_lines.end() ? nullptr : &found->second;
}

std::string PlayMemory::lineForSite(std::string_view site) const {
  const auto found = m_sites.find(site);
  return found == m_sites.end() ? "" : found->second.line;
}

namespace {

// How many of `entries` (oldest first) to leave out so that the file fits its bound.
size_t oldestToDrop(const std::string& heading, const std::vector<std::string>& entries) {
  size_t size = heading.size();
  for (const std::string& entry : entries) size += entry.size();
  size_t drop = 0;
  while (size > PlayMemory::kMaxStateFileBytes && drop < entries.size()) size -= entries[drop++].size();
  return drop;
}

std::string joined(const std::string& heading, const std::vector<std::string>& entries, size_t from) {
  std::string text = heading;
  for (size_t i = from; i < entries.size(); ++i) text += entries[i];
  return text;
}

}  // namespace

namespace {

// Writes the records of `map` (each with its `when`) oldest first, one `entry(key, record)` each,
// after dropping from the map the oldest ones that do not fit the file's bound. No file for an
// empty path.
template <typename Map, typename Entry>
std::optional<std::string> writeOldestFirst(Map& map, const std::string& path, const std::string& heading,
                                            Entry entry) {
  std::vector<std::pair<WallTime, std::string>> order;
  for (const auto& [key, record] : map) order.emplace_back(record.when, key);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> entries;
  for (const auto& [when, key] : order) entries.push_back(entry(key, map.find(key)->second));
  const size_t drop = oldestToDrop(heading, entries);
  for (size_t i = 0; i < drop; ++i) map.erase(order[i].second);
  if (path.empty()) return std::nullopt;
  return WriteFileAtomically(path, joined(heading, entries, drop));
}

}  // namespace

std::optional<std::string> PlayMemory::writeLines() {
  return writeOldestFirst(m_lines, m_folder.empty() ? "" : path(kLinesFile),
                          "# zedade: the last verdict of each line\n",
                          [](const std::string& address, const LineRecord& r) {
                            return std::to_string(r.when) + "\t" + std::string(wordOf(kKindWords, r.verdict.kind)) +
                                   "\t" + std::string(wordOf(kFailureWords, r.verdict.failure)) + "\t" +
                                   std::to_string(r.verdict.code) + "\t" + std::to_string(r.verdict.blockedRequests) +
                                   "\t" + msText(r.timeToMedia) + "\t" + escaped(address) + "\n";
                          });
}

std::optional<std::string> PlayMemory::writeSites() {
  return writeOldestFirst(m_sites, m_folder.empty() ? "" : path(kSitesFile),
                          "# zedade: the line that last played each site\n",
                          [](const std::string& site, const SiteRecord& r) {
                            return std::to_string(r.when) + "\t" + escaped(site) + "\t" + escaped(r.line) + "\n";
                          });
}

std::optional<std::string> PlayMemory::writeHistory() {
  std::vector<std::string> entries;
  for (const PlayEntry& e : m_history) {
    entries.push_back(std::to_string(e.when) + "\t" + (e.played ? "yes" : "no") + "\t" + msText(e.timeToMedia) + "\t" +
                      escaped(e.line) + "\t" + escaped(e.page) + "\t" + escaped(e.title) + "\n");
  }
  const std::string heading = "# zedade: the last plays\n";
  const size_t drop = oldestToDrop(heading, entries);
  m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(drop));
  if (m_folder.empty()) return std::nullopt;
  return WriteFileAtomically(path(kHistoryFile), joined(heading, entries, drop));
}

std::optional<std::string> PlayMemory::noteVerdict(const std::string& lineAddress, const LineRecord& record) {
  LineRecord kept = record;
  if (kept.verdict.kind != LineVerdictKind::Video) kept.timeToMedia.reset();
  m_lines[lineAddress] = kept;
  m_revision = NextRevision();
  return writeLines();
}

std::optional<std::string> PlayMemory::notePlay(const PlayEntry& play, const LineVerdict& verdict) {
  std::optional<std::string> failed = noteVerdict(play.line, {verdict, play.when, play.timeToMedia});
  const auto keep = [&](std::optional<std::string> error) {
    if (!failed) failed = std::move(error);
  };
  const std::string site = SiteOf(play.page);
  if (play.played && !site.empty()) {
    m_sites[site] = {play.line, play.when};
    m_revision = NextRevision();
    keep(writeSites());
  }
  if (m_keepHistory) {
    m_history.push_back(play);
    if (!play.played) m_history.back().timeToMedia.reset();
    while (m_history.size() > kMaxPlayHistory) m_history.pop_front();
    keep(writeHistory());
  }
  return failed;
}

std::optional<std::string> PlayMemory::clearHistory() {
  m_history.clear();
  return writeHistory();
}

std::optional<std::string> PlayMemory::setAutoSwitch(bool on) {
  m_autoSwitch = on;
  return writeChoices();
}

std::optional<std::string> PlayMemory::noteMenuHintShown() {
  m_menuHintShown = true;
  return writeChoices();
}

std::optional<std::string> PlayMemory::writeChoices() {
  if (m_folder.empty()) return std::nullopt;
  std::string text = "# zedade: the person's choices\n";
  if (m_autoSwitch) text.append("auto_switch\t").append(*m_autoSwitch ? "on" : "off").append("\n");
  if (m_menuHintShown) text.append("menu_hint\tshown\n");
  return WriteFileAtomically(path(kChoicesFile), text);
}

}  // namespace zedade
