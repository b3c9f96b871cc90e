#include "playback/line_verdict.h"

namespace zedade {

std::string LoadFailureText(const LineVerdict& verdict) {
  switch (verdict.failure) {
    case LoadFailure::NameNotFound: return "找不到主机";
    case LoadFailure::Refused: return "连接被拒绝";
    case LoadFailure::Tls: return "TLS 错误";
    case LoadFailure::HttpStatus: return "HTTP " + std::to_string(verdict.code);
    case LoadFailure::TimedOut: return "超时";
    case LoadFailure::Blocked: return "已拦截";
    case LoadFailure::None:
    case LoadFailure::Other: break;
  }
  return "网络错误 " + std::to_string(verdict.code);
}

namespace {

std::string verdictWithoutCount(const LineVerdict& verdict) {
  switch (verdict.kind) {
    case LineVerdictKind::Video: return "有视频";
    case LineVerdictKind::NoVideo: return "能打开，没有视频";
    case LineVerdictKind::CannotOpen: break;
  }
  return "打不开：" + LoadFailureText(verdict);
}

}  // namespace

std::string VerdictText(const LineVerdict& verdict) {
  std::string text = verdictWithoutCount(verdict);
  if (verdict.blockedRequests > 0) text += "（拦截 " + std::to_string(verdict.blockedRequests) + " 个请求）";
  return text;
}

int VerdictRank(const LineVerdict* verdict) {
  if (!verdict) return 3;
  switch (verdict->kind) {
    case LineVerdictKind::Video: return 0;
    case LineVerdictKind::NoVideo: return 1;
    case LineVerdictKind::CannotOpen: return 2;
  }
  return 3;
}

LoadFailure FailureOfLoadError(LoadErrorDomain domain, int code) {
  // The engine's network error numbers (negative) for the cases a person can act on.
  constexpr int kNameNotResolved = -105;
  constexpr int kConnectionRefused = -102;
  constexpr int kTimedOut = -7;
  constexpr int kConnectionTimedOut = -118;
  switch (domain) {
    case LoadErrorDomain::Dns: return LoadFailure::NameNotFound;
    case LoadErrorDomain::Certificate: return LoadFailure::Tls;
    case LoadErrorDomain::HttpStatus: return LoadFailure::HttpStatus;
    default: break;
  }
  if (code == kNameNotResolved) return LoadFailure::NameNotFound;
  if (code == kConnectionRefused) return LoadFailure::Refused;
  if (code == kTimedOut || code == kConnectionTimedOut) return LoadFailure::TimedOut;
  // The SSL errors are -100 .. -199 apart from the connection errors among them.
  const bool ssl = code == -107 || code == -110 || code == -113 || code == -123 || code == -125 || code == -126 ||
                   code == -141 || code == -148 || code == -151 || code == -159;
  if (ssl || (code <= -200 && code > -300)) return LoadFailure::Tls;
  return LoadFailure::Other;
}

}  // namespace zedade
