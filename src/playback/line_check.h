#pragma once

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "platform/host_filter.h"
#include "platform/text.h"
#include "playback/line_verdict.h"

namespace zedade {

// Checks parsing lines by loading each one's play address in a page that nobody sees: muted, off
// the record (the browsers' profile), held to the navigation rule, without pop-ups, downloads or
// permissions. A check keeps kAtOnce pages, and a page whose load ended goes on to the next line
// (unless it played a media file, which it would keep), so a line costs what its own load costs,
// not a page's start. The pages count as shown, as a browser's tab in front does. A line is given
// at most its time limit. It plays when its page makes a media request; a page that opened (or
// answered with a download) waits a while for one. Everything runs on the user-interface thread
// without blocking it.
class LineCheck final : public QObject {
  Q_OBJECT

 public:
  struct Item {
    int id = 0;
    Text playAddress;
  };

  static constexpr int kAtOnce = 2;
  // How long a check waits: for a page as a whole, and, once it opened, for its first media request.
  struct Limits {
    std::chrono::milliseconds page{20000};
    std::chrono::milliseconds mediaWait{8000};
  };

  explicit LineCheck(QObject* parent = nullptr);
  ~LineCheck() override;

  // The hosts the check pages may not reach; none until set.
  void setRequestFilter(std::shared_ptr<const RequestFilter> filter) { m_filter = std::move(filter); }
  // Takes effect for the pages started after it.
  void setLimits(Limits limits) { m_limits = limits; }

  // Checks `items` in their order; a check that is running is stopped first.
  void start(std::vector<Item> items);
  // Stops every page; lines not finished get no verdict. Emits finished().
  void stop();
  bool running() const;
  // How many check pages are loading a line at this moment.
  int openPages() const;

 signals:
  void lineStarted(int id);
  void lineChecked(int id, zedade::LineVerdict verdict);
  void finished();

 private:
  struct Page;
  Page& newPage();
  void startNext();
  void startOn(Page& page, const Item& item);
  void finish(Page& page, LineVerdict verdict);
  void dropPage(Page& page);
  void dropPages();

  std::shared_ptr<const RequestFilter> m_filter;
  Limits m_limits;
  std::deque<Item> m_waiting;
  std::vector<std::unique_ptr<Page>> m_pages;
};

}  // namespace zedade
