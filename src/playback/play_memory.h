#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/user_config.h"
#include "playback/line_verdict.h"
#include "playback/revision.h"

namespace zedade {

// Seconds since the Unix epoch.
using WallTime = std::int64_t;

// What is known of one line: its last verdict (from a check or a real play) and when it was given;
// the time from its start to its first media request when the verdict is Video.
struct LineRecord {
  LineVerdict verdict;
  WallTime when = 0;
  std::optional<std::chrono::milliseconds> timeToMedia;
  bool operator==(const LineRecord&) const = default;
};

// One play of a page.
struct PlayEntry {
  WallTime when = 0;
  std::string page;   // the copied page address
  std::string title;  // the page's title when known (UTF-8), else empty
  std::string line;   // the address of the line it went through
  bool played = false;
  std::optional<std::chrono::milliseconds> timeToMedia;
  bool operator==(const PlayEntry&) const = default;
};

// What the "最近播放" list offers: the last `count` pages played, newest first, each page once; a
// page's entry is its latest play, with the line of its latest play that played when one did (the
// line a choice plays it through). The label is its latest known title, else the address.
struct RecentPage {
  std::string page;
  std::string label;
  std::string line;
};
std::vector<RecentPage> RecentPages(const std::deque<PlayEntry>& history, size_t count);

// The site of a page address: its host in lower case without a leading "www." (and without port,
// user name or a trailing dot); empty when the address has no host.
std::string SiteOf(std::string_view pageAddress);

// What the program remembers between starts about lines and plays, in the folder of its state
// ($XDG_STATE_HOME/zedade/, UserStateFolder()). Read once at start; every change writes its file at
// once, atomically, so that a program that is killed loses at most the change being written.
//
// The files are UTF-8 text, one entry a line, the fields separated by a tab, oldest entry first; a
// line beginning with '#' is a comment (the first one names the file). In the text fields a
// backslash, a tab, a line feed and a carriage return are written \\, \t, \n and \r. A time is
// seconds since the Unix epoch; a time to media is milliseconds, or '-' when not known.
//   line-verdicts:  when, verdict (video | no-video | cannot-open), why it cannot open (none |
//                   no-host | refused | tls | http | timed-out | blocked | other), the HTTP status
//                   or error number, blocked requests, time to media, line address
//   site-lines:     when, site (SiteOf), the address of the line that last played it
//   play-history:   when, played (yes | no), time to media, line address, page address, page title;
//                   the last kMaxPlayHistory plays
//   choices:        "auto_switch", on | off; "menu_hint", shown
// A file holds at most kMaxStateFileBytes: the oldest entries are dropped first. A line that is not
// an entry is dropped and the file reported once; the file keeps it until the next change rewrites
// it whole.
class PlayMemory {
 public:
  static constexpr size_t kMaxStateFileBytes = 1024 * 1024;
  static constexpr size_t kMaxPlayHistory = 100;
  static constexpr char kLinesFile[] = "line-verdicts";
  static constexpr char kSitesFile[] = "site-lines";
  static constexpr char kHistoryFile[] = "play-history";
  static constexpr char kChoicesFile[] = "choices";

  // A memory that starts empty and writes to `folder` (nothing is written when it is empty).
  // Without `keepHistory` (history = off) no play is kept in the history, and its file is neither
  // read nor written.
  explicit PlayMemory(std::string folder = {}, bool keepHistory = true);
  // The memory in `folder` as its files hold it; problems() names what could not be taken.
  static PlayMemory Read(std::string folder, bool keepHistory);

  const std::vector<ConfigProblem>& problems() const { return m_problems; }

  const LineRecord* line(std::string_view address) const;
  const std::map<std::string, LineRecord, std::less<>>& lines() const { return m_lines; }
  // The address of the line that last played a page of `site` (SiteOf), or empty.
  std::string lineForSite(std::string_view site) const;
  // The plays kept, oldest first.
  const std::deque<PlayEntry>& history() const { return m_history; }
  // Changes whenever the lines' verdicts or the sites' lines change (NextRevision).
  uint64_t revision() const { return m_revision; }
  // The person's choice of switching by itself; none when never made.
  std::optional<bool> autoSwitch() const { return m_autoSwitch; }
  // Whether the hint where the line menu is has been shown (once, at a first start).
  bool menuHintShown() const { return m_menuHintShown; }

  // Each change writes the files it touches; it gives why a write failed, or nothing. What was
  // changed stays in memory either way.
  //
  // A verdict of a line (from a check).
  std::optional<std::string> noteVerdict(const std::string& lineAddress, const LineRecord& record);
  // A real play of `play.page` through `play.line` that ended as `verdict`: the line's verdict, the
  // site's line when it played, and the history.
  std::optional<std::string> notePlay(const PlayEntry& play, const LineVerdict& verdict);
  std::optional<std::string> clearHistory();
  std::optional<std::string> setAutoSwitch(bool on);
  std::optional<std::string> noteMenuHintShown();

 private:
  struct SiteRecord {
    std::string line;
    WallTime when = 0;
  };

  std::optional<std::string> writeLines();
  std::optional<std::string> writeSites();
  std::optional<std::string> writeHistory();
  std::optional<std::string> writeChoices();
  std::string path(const char* name) const;

  std::string m_folder;
  bool m_keepHistory = true;
  std::vector<ConfigProblem> m_problems;
  std::map<std::string, LineRecord, std::less<>> m_lines;
  std::map<std::string, SiteRecord, std::less<>> m_sites;
  std::deque<PlayEntry> m_history;
  std::optional<bool> m_autoSwitch;
  bool m_menuHintShown = false;
  uint64_t m_revision = NextRevision();
};

}  // namespace zedade
