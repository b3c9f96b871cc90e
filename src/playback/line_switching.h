#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "playback/line_verdict.h"

namespace zedade {

// Times on one steady clock, counted from any fixed point the caller keeps.
using PlayTime = std::chrono::milliseconds;

// Whether one line's page plays, from what its page does: the rule shared by the line check and the
// switching between lines. The page fails at once when it cannot load (LoadFailure); it plays at
// its first media request, before or after its load; a page that loaded and asked for no media
// within `mediaWait` of its load has no video; a page that has not loaded within `loadLimit` of its
// start cannot open (TimedOut). Events after the outcome change nothing.
class LineWatch {
 public:
  struct Times {
    PlayTime mediaWait{8000};
    PlayTime loadLimit{20000};
  };
  enum class State { Waiting, Played, Failed };

  LineWatch(PlayTime start, Times times);

  void loadFailed(LoadFailure failure, int code);
  void pageLoaded(PlayTime at);
  void mediaRequested(PlayTime at);
  // The clock reached `now`: a passed deadline decides.
  void tick(PlayTime now);

  State state() const { return m_state; }
  // While waiting: when the line fails unless something happens first.
  PlayTime deadline() const;
  // The verdict once decided: Video, NoVideo or CannotOpen with its failure.
  const LineVerdict& verdict() const { return m_verdict; }
  // From the start to the first media request, once played.
  std::optional<PlayTime> timeToMedia() const { return m_timeToMedia; }
  PlayTime start() const { return m_start; }

 private:
  void fail(LineVerdict verdict);

  PlayTime m_start;
  Times m_times;
  std::optional<PlayTime> m_loadedAt;
  State m_state = State::Waiting;
  LineVerdict m_verdict;
  std::optional<PlayTime> m_timeToMedia;
};

// One play of a copied address through a row of lines in the switching order (line_ranking.h):
// the first line starts at once; when a line fails, the next one starts at the moment it failed;
// the switching ends at the first line that plays, or when every line failed. With one line in
// the row there is no switching, only the line's own outcome. Fed with the current line's events
// (the indexes name the lines of the row); the caller loads the line that current() names.
class LineSwitching {
 public:
  // What one line of the row came to.
  struct Try {
    size_t line = 0;
    LineVerdict verdict;                  // Video, NoVideo or CannotOpen
    std::optional<PlayTime> timeToMedia;  // for Video
    PlayTime started{0};
  };
  // What the caller does now.
  struct Step {
    enum class Kind {
      Wait,       // nothing to do until `until` (or the next event)
      Played,     // the current line plays: stop switching
      NextLine,   // the line before failed (tries().back() says why): load line `line` now
      AllFailed,  // every line failed; tries() holds each one's verdict
    };
    Kind kind = Kind::Wait;
    size_t line = 0;    // the line now tried (Wait, Played, NextLine)
    PlayTime until{0};  // Wait: the current line's deadline
    bool operator==(const Step&) const = default;
  };

  // `lines` is the number of lines in the row (at least one); `switchAfter` how long a loaded page
  // may go without a media request.
  LineSwitching(size_t lines, PlayTime switchAfter, PlayTime start, PlayTime loadLimit = LineWatch::Times{}.loadLimit);

  Step loadFailed(LoadFailure failure, int code, PlayTime at);
  Step pageLoaded(PlayTime at);
  Step mediaRequested(PlayTime at);
  Step tick(PlayTime now);

  // The step of the last event (Wait or NextLine before any: the first line's wait).
  Step step() const;
  size_t current() const { return m_current; }
  size_t lines() const { return m_lines; }
  bool finished() const;
  // The lines decided so far, in the order they were tried.
  const std::vector<Try>& tries() const { return m_tries; }

 private:
  Step afterEvent(PlayTime at);

  size_t m_lines;
  LineWatch::Times m_times;
  size_t m_current = 0;
  LineWatch m_watch;
  std::vector<Try> m_tries;
  bool m_movedOn = false;  // the last event made the row move to a new line
};

}  // namespace zedade
