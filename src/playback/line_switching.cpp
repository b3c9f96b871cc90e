/*
 * LineWatch decides one line's outcome from its events and two deadlines. LineSwitching holds one
 * LineWatch at a time and passes each event to it; afterEvent then records a decided line in
 * m_tries. When that line failed and lines remain, afterEvent starts a new watch on the next line
 * at the event's time. Every event returns the Step the caller acts on. Deadlines fire only
 * through tick, so the caller must call tick as its clock passes Step::until.
 */
#include "playback/line_switching.h"

#include <algorithm>

namespace zedade {

LineWatch::LineWatch(PlayTime start, Times times) : m_start(start), m_times(times) {}

void LineWatch::fail(LineVerdict verdict) {
  // fail does not check the state; its callers do.
  m_state = State::Failed;
  m_verdict = verdict;
}

void LineWatch::loadFailed(LoadFailure failure, int code) {
  if (m_state != State::Waiting) return;
  fail({LineVerdictKind::CannotOpen, failure, code});
}

void LineWatch::pageLoaded(PlayTime at) {
  // Only the first load counts: a page that loads again (a frame, a redirect by script) gets no
  // new wait.
  if (m_state != State::Waiting || m_loadedAt) return;
  // Ticking first makes a load that comes after the load limit fail as TimedOut instead of
  // starting the media wait: start 0, limit 20000, load at 21000 fails.
  tick(at);
  if (m_state == State::Waiting) m_loadedAt = at;
}

void LineWatch::mediaRequested(PlayTime at) {
  if (m_state != State::Waiting) return;
  // Ticking first makes a media request after the media wait give NoVideo. Time to media counts
  // from the start, not from the load, and is never below zero.
  tick(at);
  if (m_state != State::Waiting) return;
  m_state = State::Played;
  m_verdict = {LineVerdictKind::Video, LoadFailure::None, 0};
  m_timeToMedia = std::max(at - m_start, PlayTime{0});
}

PlayTime LineWatch::deadline() const {
  // Before the load the deadline is start + loadLimit; after it, the load time + mediaWait. Start
  // 0, loaded at 3000, wait 8000: deadline 11000.
  return m_loadedAt ? *m_loadedAt + m_times.mediaWait : m_start + m_times.loadLimit;
}

void LineWatch::tick(PlayTime now) {
  // Reaching the deadline exactly fails the line.
  if (m_state != State::Waiting || now < deadline()) return;
  fail(m_loadedAt ? LineVerdict{LineVerdictKind::NoVideo, LoadFailure::None, 0}
                  : LineVerdict{LineVerdictKind::CannotOpen, LoadFailure::TimedOut, 0});
}

LineSwitching::LineSwitching(size_t lines, PlayTime switchAfter, PlayTime start, PlayTime loadLimit)
    : m_lines(std::max<size_t>(lines, 1)), m_times{switchAfter, loadLimit}, m_watch(start, m_times) {}

bool LineSwitching::finished() const {
  // Finished once a line played, or once the last line of the row failed.
  return m_watch.state() == LineWatch::State::Played ||
         (m_watch.state() == LineWatch::State::Failed && m_current + 1 >= m_lines);
}

LineSwitching::Step LineSwitching::step() const {
  switch (m_watch.state()) {
    case LineWatch::State::Waiting:
      // NextLine is reported only until the next event, which clears m_movedOn.
      return {m_movedOn ? Step::Kind::NextLine : Step::Kind::Wait, m_current, m_watch.deadline()};
    case LineWatch::State::Played: return {Step::Kind::Played, m_current, PlayTime{0}};
    case LineWatch::State::Failed: break;
  }
  return {Step::Kind::AllFailed, m_current, PlayTime{0}};
}

LineSwitching::Step LineSwitching::afterEvent(PlayTime at) {
  m_movedOn = false;
  // A played watch, or a failed one on the last line, stays decided, so later events come back
  // here; the check on the last Try keeps one record per line.
  if (m_watch.state() == LineWatch::State::Waiting) return step();
  // The current line is decided: record it once (a late event finds it recorded already).
  if (m_tries.empty() || m_tries.back().line != m_current) {
    m_tries.push_back({m_current, m_watch.verdict(), m_watch.timeToMedia(), m_watch.start()});
  }
  if (m_watch.state() == LineWatch::State::Failed && m_current + 1 < m_lines) {
    ++m_current;
    // The next line starts at the event's time: after a tick, at `now`, not at the deadline that
    // passed.
    m_watch = LineWatch(at, m_times);
    m_movedOn = true;
  }
  return step();
}

LineSwitching::Step LineSwitching::loadFailed(LoadFailure failure, int code, PlayTime at) {
  m_watch.loadFailed(failure, code);
  return afterEvent(at);
}

LineSwitching::Step LineSwitching::pageLoaded(PlayTime at) {
  m_watch.pageLoaded(at);
  return afterEvent(at);
}

LineSwitching::Step LineSwitching::mediaRequested(PlayTime at) {
  m_watch.mediaRequested(at);
  return afterEvent(at);
}

LineSwitching::Step LineSwitching::tick(PlayTime now) {
  // A tick that passes the deadline moves the row on at `now`, so the next line's limits count
  // from the tick.
  m_watch.tick(now);
  return afterEvent(now);
}

}  // namespace zedade
