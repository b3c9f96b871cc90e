#pragma once

#include <string>
#include <string_view>

namespace zedade {

// What the check of one line found.
enum class LineVerdictKind {
  Video,       // a media request was seen: the line plays
  NoVideo,     // the page opened, but asked for no media within the check's time
  CannotOpen,  // the page did not open (see LoadFailure)
};

// Why a page did not open.
enum class LoadFailure {
  None,
  NameNotFound,
  Refused,
  Tls,
  HttpStatus,
  TimedOut,
  Blocked,
  Other,  // any other network error: its text names it from the engine's error number
  UnsafePort,
  Reset,
  Certificate,
  TooManyRedirects,
  Aborted,
};

struct LineVerdict {
  LineVerdictKind kind = LineVerdictKind::CannotOpen;
  LoadFailure failure = LoadFailure::None;
  int code = 0;             // the HTTP status for HttpStatus, else the engine's network error number
  int blockedRequests = 0;  // requests of the page that the host filter stopped

  bool operator==(const LineVerdict&) const = default;
};

// The verdict as the line window shows it (UTF-8): "有视频", "能打开，没有视频" or
// "打不开：<reason>", followed by "（拦截 N 个请求）" when the filter stopped requests of the page.
std::string VerdictText(const LineVerdict& verdict);
// Why a page did not open, in a few words (UTF-8): "连接被拒绝", "HTTP 404", "服务器没有返回数据", …
// never a bare number.
std::string LoadFailureText(const LineVerdict& verdict);
// The engine's name of a network error number ("ERR_EMPTY_RESPONSE"); empty for a number it does not use.
std::string_view NetErrorName(int code);

// The order of verdicts in the line window: working lines first, then pages without video, then
// lines that do not open; a line not (yet) checked last.
int VerdictRank(const LineVerdict* verdict);

// The failure for the engine's error of a failed load: its kind of error (domain) and number. A load
// the request filter stopped is known from the filter's own record (BlockedPageLoad), not from here.
enum class LoadErrorDomain { Internal, Connection, Certificate, Http, Dns, HttpStatus, Other };
LoadFailure FailureOfLoadError(LoadErrorDomain domain, int code);

}  // namespace zedade
