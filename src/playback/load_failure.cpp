#include "playback/load_failure.h"

#include <QWebEngineLoadingInfo>

namespace zedade {
namespace {

LoadErrorDomain domainOf(QWebEngineLoadingInfo::ErrorDomain domain) {
  switch (domain) {
    case QWebEngineLoadingInfo::InternalErrorDomain: return LoadErrorDomain::Internal;
    case QWebEngineLoadingInfo::ConnectionErrorDomain: return LoadErrorDomain::Connection;
    case QWebEngineLoadingInfo::CertificateErrorDomain: return LoadErrorDomain::Certificate;
    case QWebEngineLoadingInfo::HttpErrorDomain: return LoadErrorDomain::Http;
    case QWebEngineLoadingInfo::DnsErrorDomain: return LoadErrorDomain::Dns;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain: return LoadErrorDomain::HttpStatus;
    default: return LoadErrorDomain::Other;
  }
}

}  // namespace

LineVerdict FailedLoadVerdict(const QWebEngineLoadingInfo& info, bool blocked) {
  const LoadFailure failure =
      blocked ? LoadFailure::Blocked : FailureOfLoadError(domainOf(info.errorDomain()), info.errorCode());
  return {LineVerdictKind::CannotOpen, failure, info.errorCode()};
}

}  // namespace zedade
