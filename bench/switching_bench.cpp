// Moving on from dead lines, timed in the real main window against loopback lines: from the press of
// a play button to the first media request of the line that plays, as the server receives it.
//
// Contenders, run in an order rotated each round:
//   fast          a press whose row has three lines that fail at once (a refused port, a 404, a host
//                 the request filter blocks) before the line that plays
//   quiet         the same with a page without media (given up switch_after after its load) as the
//                 fourth dead line
//   site          a press for another page of a site the playing line played: it goes first
//   alone:<line>  each line by itself, chosen as from the line menu with switching off: a dead line
//                 until the browser gives it up, the playing line until its media request
//   bare          a bare browser view (a profile of its own, none of the program's code) loading the
//                 playing line's address, until its media request
// Bounds: fast and quiet within the sum of their lines' own times plus 0.3 s per step; site within
// 1.1 x the playing line's own time. A contender whose media request does not reach the server,
// whose lines are not the ones expected, or that runs out of time is FAILED in its round and never
// becomes a figure.
//
// On loopback a line's page answers in a few milliseconds, so that 1.1 x its own time leaves the
// press a millisecond or two; `play_delay_ms` makes the playing line's server answer that much
// later, as a parsing service on the network does.
//
// usage: zedade_switching_bench [rounds=7] [switch_after_s=3] [play_delay_ms=0]
//        (QT_QPA_PLATFORM=offscreen, or under an X server; QTWEBENGINE_DISABLE_SANDBOX=1 as root)
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/bindings.h"
#include "config/addresses.h"
#include "config/blocked_hosts.h"
#include "config/line_address.h"
#include "loopback_ports.h"
#include "loopback_server.h"
#include "platform/html_viewer.h"
#include "platform/text.h"
#include "playback/start_lists.h"
#include "playback/switching_controller.h"
#include "ui/main_window.h"

namespace {

using namespace zedade;
using Clock = std::chrono::steady_clock;

constexpr double kStepAllowance = 0.3;  // seconds the switching may add per line it moves on
constexpr double kSiteAllowance = 1.1;  // a remembered site's press against the line's own time
constexpr int kTimeoutMs = 40000;

// The media requests the server received, each with when it arrived.
class MediaLog {
 public:
  void add(const std::string& target) {
    std::lock_guard lock(m_mutex);
    m_seen.emplace_back(target, Clock::now());
  }
  // When the first media request naming `token` arrived.
  std::optional<Clock::time_point> arrival(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    for (const auto& [target, at] : m_seen) {
      if (target.find(token) != std::string::npos) return at;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, Clock::time_point>> m_seen;
};

// Runs the event loop (undisturbed: no polling sleeps between its events) until `done` or the time-out.
bool runUntil(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(2);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// One contender's figure in a round, or why it has none.
struct Outcome {
  std::optional<double> seconds;
  std::string failure;
};

Outcome failed(std::string why) { return {std::nullopt, std::move(why)}; }

LinesFile linesFile(const std::vector<Line>& lines) {
  LinesFile file;
  file.lines = lines;
  return file;
}

// A main window bound as the program binds it, with its own lists: the universal button's own
// line first, then the personal lines.
struct Rig {
  Rig(const ButtonLines& buttons, const std::vector<Line>& personal, const std::shared_ptr<RequestFilter>& filter,
      const Addresses& addresses, std::chrono::seconds switchAfter)
      : lists(buttons, PersonalLines(linesFile(personal)), filter) {
    lists.playSettings.switchAfter = switchAfter;
    BindMainWindow(window, addresses, lists, guarded);
    window.show();
    controller = SwitchingController::Of(*window.browser());
    QObject::connect(controller, &SwitchingController::lineStarted, [this](const Line& line) {
      started.push_back(line.name);
      startedAt.push_back(Clock::now());
    });
    QObject::connect(controller, &SwitchingController::finished, [this](bool played) {
      finishedAt = Clock::now();
      this->played = played;
    });
  }

  // Back to a blank page, nothing remembered, switching as the person left it.
  void reset(bool autoSwitch) {
    controller->stop();
    window.browser()->setAddress(Gbk("about:blank"));
    settle(150);
    lists.playMemory = PlayMemory();
    SetAutoSwitch(lists, autoSwitch);
    started.clear();
    startedAt.clear();
    finishedAt.reset();
  }

  StartLists lists;
  SubclassTable guarded;
  ui::MainWindow window;
  SwitchingController* controller = nullptr;
  std::vector<std::string> started;
  std::vector<Clock::time_point> startedAt;
  std::optional<Clock::time_point> finishedAt;
  bool played = false;
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSpread(const char* name, std::vector<double> values, const char* unit) {
  if (values.empty()) {
    std::printf("%-30s -  (no round succeeded)\n", name);
    return;
  }
  std::printf("%-30s min %6.3f  median %6.3f  max %6.3f %s  (%zu rounds)\n", name,
              *std::min_element(values.begin(), values.end()), median(values),
              *std::max_element(values.begin(), values.end()), unit, values.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // as the program's main does
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::chrono::seconds switchAfter(argc > 2 ? std::max(3, std::atoi(argv[2])) : 3);
  const std::chrono::milliseconds playDelay(argc > 3 ? std::max(0, std::atoi(argv[3])) : 0);

  MediaLog media;
  zedade::testing::LoopbackServer server;
  server.server().Get(R"(/(\w+)/)", [playDelay](const httplib::Request& request, httplib::Response& response) {
    const std::string kind = request.matches[1];
    if (kind == "plays") {
      std::this_thread::sleep_for(playDelay);
      // A player page that asks for its playlist once its script runs.
      response.set_content("<title>playing</title><script>fetch('/hls/index.m3u8' + location.search)"
                           ".catch(() => {})</script>",
                           "text/html");
    } else if (kind == "missing") {
      response.status = 404;
      response.set_content("<p>no such page</p>", "text/html");
    } else {
      response.set_content("<title>quiet</title><p>a page without video</p>", "text/html");
    }
  });
  server.server().Get(R"(/hls/.*)", [&media](const httplib::Request& request, httplib::Response& response) {
    media.add(request.target);
    response.set_content("#EXTM3U\n", "application/vnd.apple.mpegurl");
  });
  server.start();

  const Line refused{"拒绝线", "http://127.0.0.1:" + std::to_string(zedade::testing::RefusedPort()) + "/r/?url=", {}};
  const Line missing{"缺页线", server.url("/missing/?url="), {}};
  const Line blocked{"拦截线", "http://localhost:" + std::to_string(server.port()) + "/blocked/?url=", {}};
  const Line quiet{"静默线", server.url("/quiet/?url="), {}};
  const Line plays{"好线", server.url("/plays/?url="), {}};
  const Line spare{"备用", server.url("/missing/?b=1&url="), {}};
  const ButtonLines buttons{refused, spare, spare, spare};
  auto filter = std::make_shared<RequestFilter>();
  filter->hosts.add("localhost", HostList::User);
  filter->blockedPageHtml = [](std::string_view host, HostList list) {
    return BlockedPageHtml(host, list, "/nonexistent/blocked-hosts.conf");
  };
  const Addresses addresses = Addresses::onHost(server.hostPort());

  Rig fastRig(buttons, {missing, blocked, plays}, filter, addresses, switchAfter);
  Rig quietRig(buttons, {missing, blocked, quiet, plays}, filter, addresses, switchAfter);

  auto* bareProfile = new QWebEngineProfile(&app);
  QWebEngineView bare;
  bare.setPage(new QWebEnginePage(bareProfile, &bare));
  bare.resize(fastRig.window.browser()->size());
  bare.show();

  int serial = 0;
  const auto pageFor = [&serial] { return "http://www.video.example/v/t" + std::to_string(++serial) + "x.html"; };
  const auto tokenOf = [](const std::string& page) { return page.substr(page.rfind("/v/") + 3); };

  // A press of the universal button with `page` copied, until the playing line's media request.
  const auto press = [&](Rig& rig, const std::string& page, const std::vector<std::string>& expected) -> Outcome {
    QGuiApplication::clipboard()->setText(QString::fromStdString(page));
    const Clock::time_point start = Clock::now();
    rig.window.universalPlayButton()->click();
    const std::string token = tokenOf(page);
    if (!runUntil([&] { return media.arrival(token) && rig.finishedAt; })) {
      return failed("no media request within the time-out; lines tried: " + joined(rig.started));
    }
    if (!rig.played) return failed("the play ended without video");
    if (rig.started != expected) return failed("lines tried: " + joined(rig.started) + ", expected " + joined(expected));
    // Where the time went: when each line started, and the media request, after the press.
    std::string steps;
    for (size_t i = 0; i < rig.started.size(); ++i) {
      steps += " " + rig.started[i] + "@" + std::to_string(std::lround(secondsBetween(start, rig.startedAt[i]) * 1000));
    }
    std::fprintf(stderr, "%s:%s media@%ld ms\n", token.c_str(), steps.c_str(),
                 std::lround(secondsBetween(start, *media.arrival(token)) * 1000));
    return {secondsBetween(start, *media.arrival(token)), {}};
  };
  // One line by itself, as a line menu choice with switching off.
  const auto alone = [&](Rig& rig, const Line& line, LineVerdictKind expected) -> Outcome {
    const std::string page = pageFor();
    const Clock::time_point start = Clock::now();
    rig.controller->play(Gbk(page), line.address);
    if (expected == LineVerdictKind::Video) {
      if (!runUntil([&] { return media.arrival(tokenOf(page)).has_value(); })) return failed("no media request");
      return {secondsBetween(start, *media.arrival(tokenOf(page))), {}};
    }
    if (!runUntil([&] { return rig.finishedAt.has_value(); })) return failed("the line was never given up");
    const LineRecord* record = rig.lists.playMemory.line(line.address);
    if (rig.played || !record || record->verdict.kind != expected) return failed("not the verdict expected");
    return {secondsBetween(start, *rig.finishedAt), {}};
  };

  struct Contender {
    std::string name;
    std::function<Outcome()> run;
  };
  const std::vector<Contender> contenders = {
      {"fast",
       [&] {
         fastRig.reset(true);
         return press(fastRig, pageFor(), {"拒绝线", "缺页线", "拦截线", "好线"});
       }},
      {"quiet",
       [&] {
         quietRig.reset(true);
         return press(quietRig, pageFor(), {"拒绝线", "缺页线", "拦截线", "静默线", "好线"});
       }},
      {"site",
       [&] {
         fastRig.reset(true);
         // What an earlier play of the site left: the playing line played it.
         const PlayEntry earlier{static_cast<WallTime>(std::time(nullptr)), "http://www.video.example/v/0.html", "",
                                 plays.address, true, std::chrono::milliseconds(400)};
         fastRig.lists.playMemory.notePlay(earlier, {LineVerdictKind::Video, LoadFailure::None, 0});
         return press(fastRig, pageFor(), {"好线"});
       }},
      {"alone:refused", [&] { fastRig.reset(false); return alone(fastRig, refused, LineVerdictKind::CannotOpen); }},
      {"alone:404", [&] { fastRig.reset(false); return alone(fastRig, missing, LineVerdictKind::CannotOpen); }},
      {"alone:blocked", [&] { fastRig.reset(false); return alone(fastRig, blocked, LineVerdictKind::CannotOpen); }},
      {"alone:quiet", [&] { quietRig.reset(false); return alone(quietRig, quiet, LineVerdictKind::NoVideo); }},
      {"alone:plays", [&] { fastRig.reset(false); return alone(fastRig, plays, LineVerdictKind::Video); }},
      {"bare",
       [&] {
         bare.load(QUrl(QStringLiteral("about:blank")));
         settle(150);
         const std::string page = pageFor();
         const Clock::time_point start = Clock::now();
         bare.load(QUrl(QString::fromStdString(LinePlayAddress(plays.address, page))));
         if (!runUntil([&] { return media.arrival(tokenOf(page)).has_value(); })) return failed("no media request");
         return Outcome{secondsBetween(start, *media.arrival(tokenOf(page))), {}};
       }},
  };

  // A warm-up round, not counted: the engine's first pages and connections.
  for (const Contender& contender : contenders) contender.run();

  std::vector<std::map<std::string, double>> figures;
  std::printf("switch_after %lld s; the playing line answers after %lld ms; %d rounds; seconds from the press (or "
              "load) to the playing line's media request\n",
              static_cast<long long>(switchAfter.count()), static_cast<long long>(playDelay.count()), rounds);
  std::printf("%-6s", "round");
  for (const Contender& contender : contenders) std::printf(" %13s", contender.name.c_str());
  std::printf("  order\n");
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::map<std::string, double> got;
    std::string order;
    for (size_t i = 0; i < contenders.size(); ++i) {
      const Contender& contender = contenders[(i + static_cast<size_t>(round) - 1) % contenders.size()];
      order += (order.empty() ? "" : ",") + contender.name;
      const Outcome outcome = contender.run();
      if (outcome.seconds) {
        got[contender.name] = *outcome.seconds;
      } else {
        ++failures;
        std::fprintf(stderr, "round %d: %s FAILED: %s\n", round, contender.name.c_str(), outcome.failure.c_str());
      }
    }
    std::printf("%-6d", round);
    for (const Contender& contender : contenders) {
      const auto found = got.find(contender.name);
      if (found == got.end()) {
        std::printf(" %13s", "FAILED");
      } else {
        std::printf(" %13.3f", found->second);
      }
    }
    std::printf("  %s\n", order.c_str());
    std::fflush(stdout);
    figures.push_back(std::move(got));
  }

  // Per round, each press against its bound, over the rounds in which every figure it needs exists.
  std::vector<double> fastRatio, quietRatio, siteRatio, siteBare, aloneBare, fastStep, quietStep;
  for (const auto& got : figures) {
    const auto has = [&](std::initializer_list<const char*> names) {
      return std::all_of(names.begin(), names.end(), [&](const char* name) { return got.count(name) > 0; });
    };
    const auto at = [&](const char* name) { return got.at(name); };
    if (has({"fast", "alone:refused", "alone:404", "alone:blocked", "alone:plays"})) {
      const double own = at("alone:refused") + at("alone:404") + at("alone:blocked") + at("alone:plays");
      fastRatio.push_back(at("fast") / (own + 3 * kStepAllowance));
      fastStep.push_back((at("fast") - own) / 3);
    }
    if (has({"quiet", "alone:refused", "alone:404", "alone:blocked", "alone:quiet", "alone:plays"})) {
      const double own =
          at("alone:refused") + at("alone:404") + at("alone:blocked") + at("alone:quiet") + at("alone:plays");
      quietRatio.push_back(at("quiet") / (own + 4 * kStepAllowance));
      quietStep.push_back((at("quiet") - own) / 4);
    }
    if (has({"site", "alone:plays"})) siteRatio.push_back(at("site") / at("alone:plays"));
    if (has({"site", "bare"})) siteBare.push_back(at("site") / at("bare"));
    if (has({"alone:plays", "bare"})) aloneBare.push_back(at("alone:plays") / at("bare"));
  }
  std::printf("\n");
  for (const Contender& contender : contenders) {
    std::vector<double> values;
    for (const auto& got : figures) {
      if (got.count(contender.name)) values.push_back(got.at(contender.name));
    }
    printSpread(contender.name.c_str(), values, "s");
  }
  std::printf("\nper-round ratios (bound: at most 1.00 for the first three)\n");
  printSpread("fast / (own + 0.3 s x 3)", fastRatio, "");
  printSpread("quiet / (own + 0.3 s x 4)", quietRatio, "");
  printSpread("site / (1.1 x alone:plays)", [&] {
    std::vector<double> scaled;
    for (const double r : siteRatio) scaled.push_back(r / kSiteAllowance);
    return scaled;
  }(), "");
  printSpread("site / alone:plays", siteRatio, "");
  printSpread("site / bare", siteBare, "");
  printSpread("alone:plays / bare", aloneBare, "");
  std::printf("\nwhat the switching adds per step, beyond the lines' own times\n");
  printSpread("fast", fastStep, "s");
  printSpread("quiet", quietStep, "s");
  if (failures) std::printf("\n%d contender-rounds FAILED and are left out of every figure above\n", failures);

  fastRig.controller->stop();
  quietRig.controller->stop();
  delete bare.page();
  return failures ? 1 : 0;
}
