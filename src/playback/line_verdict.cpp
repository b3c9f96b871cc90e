/*
 * Sorts the engine's numeric load errors into a LoadFailure and turns verdicts into short UTF-8
 * texts for the line window. It also gives each verdict a rank for sorting. Two constant tables
 * drive the text: kNetErrors gives the engine's name for each number, and kOtherWords gives
 * hand-written words for a chosen few. FailureOfLoadError picks a category in a fixed order: first
 * the error's domain, then single numbers, then the TLS set, then whole numeric bands.
 * LoadFailureText has fixed words for each category and falls back to otherText for None and
 * Other, and VerdictText wraps that text with the verdict kind and the count of blocked requests.
 */
#include "playback/line_verdict.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zedade {
namespace {

// The engine's network errors by number (its load errors are these numbers), in falling order.
constexpr std::pair<int, std::string_view> kNetErrors[] = {
    {-1, "ERR_IO_PENDING"},
    {-2, "ERR_FAILED"},
    {-3, "ERR_ABORTED"},
    {-4, "ERR_INVALID_ARGUMENT"},
    {-5, "ERR_INVALID_HANDLE"},
    {-6, "ERR_FILE_NOT_FOUND"},
    {-7, "ERR_TIMED_OUT"},
    {-8, "ERR_FILE_TOO_BIG"},
    {-9, "ERR_UNEXPECTED"},
    {-10, "ERR_ACCESS_DENIED"},
    {-11, "ERR_NOT_IMPLEMENTED"},
    {-12, "ERR_INSUFFICIENT_RESOURCES"},
    {-13, "ERR_OUT_OF_MEMORY"},
    {-14, "ERR_UPLOAD_FILE_CHANGED"},
    {-15, "ERR_SOCKET_NOT_CONNECTED"},
    {-16, "ERR_FILE_EXISTS"},
    {-17, "ERR_FILE_PATH_TOO_LONG"},
    {-18, "ERR_FILE_NO_SPACE"},
    {-19, "ERR_FILE_VIRUS_INFECTED"},
    {-20, "ERR_BLOCKED_BY_CLIENT"},
    {-21, "ERR_NETWORK_CHANGED"},
    {-22, "ERR_BLOCKED_BY_ADMINISTRATOR"},
    {-23, "ERR_SOCKET_IS_CONNECTED"},
    {-24, "ERR_BLOCKED_ENROLLMENT_CHECK_PENDING"},
    {-25, "ERR_UPLOAD_STREAM_REWIND_NOT_SUPPORTED"},
    {-26, "ERR_CONTEXT_SHUT_DOWN"},
    {-27, "ERR_BLOCKED_BY_RESPONSE"},
    {-29, "ERR_CLEARTEXT_NOT_PERMITTED"},
    {-30, "ERR_BLOCKED_BY_CSP"},
    {-31, "ERR_H2_OR_QUIC_REQUIRED"},
    {-32, "ERR_BLOCKED_BY_ORB"},
    {-100, "ERR_CONNECTION_CLOSED"},
    {-101, "ERR_CONNECTION_RESET"},
    {-102, "ERR_CONNECTION_REFUSED"},
    {-103, "ERR_CONNECTION_ABORTED"},
    {-104, "ERR_CONNECTION_FAILED"},
    {-105, "ERR_NAME_NOT_RESOLVED"},
    {-106, "ERR_INTERNET_DISCONNECTED"},
    {-107, "ERR_SSL_PROTOCOL_ERROR"},
    {-108, "ERR_ADDRESS_INVALID"},
    {-109, "ERR_ADDRESS_UNREACHABLE"},
    {-110, "ERR_SSL_CLIENT_AUTH_CERT_NEEDED"},
    {-111, "ERR_TUNNEL_CONNECTION_FAILED"},
    {-112, "ERR_NO_SSL_VERSIONS_ENABLED"},
    {-113, "ERR_SSL_VERSION_OR_CIPHER_MISMATCH"},
    {-114, "ERR_SSL_RENEGOTIATION_REQUESTED"},
    {-115, "ERR_PROXY_AUTH_UNSUPPORTED"},
    {-116, "ERR_CERT_ERROR_IN_SSL_RENEGOTIATION"},
    {-117, "ERR_BAD_SSL_CLIENT_AUTH_CERT"},
    {-118, "ERR_CONNECTION_TIMED_OUT"},
    {-119, "ERR_HOST_RESOLVER_QUEUE_TOO_LARGE"},
    {-120, "ERR_SOCKS_CONNECTION_FAILED"},
    {-121, "ERR_SOCKS_CONNECTION_HOST_UNREACHABLE"},
    {-122, "ERR_ALPN_NEGOTIATION_FAILED"},
    {-123, "ERR_SSL_NO_RENEGOTIATION"},
    {-124, "ERR_WINSOCK_UNEXPECTED_WRITTEN_BYTES"},
    {-125, "ERR_SSL_DECOMPRESSION_FAILURE_ALERT"},
    {-126, "ERR_SSL_BAD_RECORD_MAC_ALERT"},
    {-127, "ERR_PROXY_AUTH_REQUESTED"},
    {-129, "ERR_SSL_WEAK_SERVER_EPHEMERAL_DH_KEY"},
    {-130, "ERR_PROXY_CONNECTION_FAILED"},
    {-131, "ERR_MANDATORY_PROXY_CONFIGURATION_FAILED"},
    {-133, "ERR_PRECONNECT_MAX_SOCKET_LIMIT"},
    {-134, "ERR_SSL_CLIENT_AUTH_PRIVATE_KEY_ACCESS_DENIED"},
    {-135, "ERR_SSL_CLIENT_AUTH_CERT_NO_PRIVATE_KEY"},
    {-136, "ERR_PROXY_CERTIFICATE_INVALID"},
    {-137, "ERR_NAME_RESOLUTION_FAILED"},
    {-138, "ERR_NETWORK_ACCESS_DENIED"},
    {-139, "ERR_TEMPORARILY_THROTTLED"},
    {-140, "ERR_HTTPS_PROXY_TUNNEL_RESPONSE_REDIRECT"},
    {-141, "ERR_SSL_CLIENT_AUTH_SIGNATURE_FAILED"},
    {-142, "ERR_MSG_TOO_BIG"},
    {-145, "ERR_WS_PROTOCOL_ERROR"},
    {-147, "ERR_ADDRESS_IN_USE"},
    {-148, "ERR_SSL_HANDSHAKE_NOT_COMPLETED"},
    {-149, "ERR_SSL_BAD_PEER_PUBLIC_KEY"},
    {-150, "ERR_SSL_PINNED_KEY_NOT_IN_CERT_CHAIN"},
    {-151, "ERR_CLIENT_AUTH_CERT_TYPE_UNSUPPORTED"},
    {-153, "ERR_SSL_DECRYPT_ERROR_ALERT"},
    {-154, "ERR_WS_THROTTLE_QUEUE_TOO_LARGE"},
    {-156, "ERR_SSL_SERVER_CERT_CHANGED"},
    {-159, "ERR_SSL_UNRECOGNIZED_NAME_ALERT"},
    {-160, "ERR_SOCKET_SET_RECEIVE_BUFFER_SIZE_ERROR"},
    {-161, "ERR_SOCKET_SET_SEND_BUFFER_SIZE_ERROR"},
    {-162, "ERR_SOCKET_RECEIVE_BUFFER_SIZE_UNCHANGEABLE"},
    {-163, "ERR_SOCKET_SEND_BUFFER_SIZE_UNCHANGEABLE"},
    {-164, "ERR_SSL_CLIENT_AUTH_CERT_BAD_FORMAT"},
    {-166, "ERR_ICANN_NAME_COLLISION"},
    {-167, "ERR_SSL_SERVER_CERT_BAD_FORMAT"},
    {-168, "ERR_CT_STH_PARSING_FAILED"},
    {-169, "ERR_CT_STH_INCOMPLETE"},
    {-170, "ERR_UNABLE_TO_REUSE_CONNECTION_FOR_PROXY_AUTH"},
    {-171, "ERR_CT_CONSISTENCY_PROOF_PARSING_FAILED"},
    {-172, "ERR_SSL_OBSOLETE_CIPHER"},
    {-173, "ERR_WS_UPGRADE"},
    {-174, "ERR_READ_IF_READY_NOT_IMPLEMENTED"},
    {-176, "ERR_NO_BUFFER_SPACE"},
    {-177, "ERR_SSL_CLIENT_AUTH_NO_COMMON_ALGORITHMS"},
    {-178, "ERR_EARLY_DATA_REJECTED"},
    {-179, "ERR_WRONG_VERSION_ON_EARLY_DATA"},
    {-180, "ERR_TLS13_DOWNGRADE_DETECTED"},
    {-181, "ERR_SSL_KEY_USAGE_INCOMPATIBLE"},
    {-200, "ERR_CERT_COMMON_NAME_INVALID"},
    {-201, "ERR_CERT_DATE_INVALID"},
    {-202, "ERR_CERT_AUTHORITY_INVALID"},
    {-203, "ERR_CERT_CONTAINS_ERRORS"},
    {-204, "ERR_CERT_NO_REVOCATION_MECHANISM"},
    {-205, "ERR_CERT_UNABLE_TO_CHECK_REVOCATION"},
    {-206, "ERR_CERT_REVOKED"},
    {-207, "ERR_CERT_INVALID"},
    {-208, "ERR_CERT_WEAK_SIGNATURE_ALGORITHM"},
    {-210, "ERR_CERT_NON_UNIQUE_NAME"},
    {-211, "ERR_CERT_WEAK_KEY"},
    {-212, "ERR_CERT_NAME_CONSTRAINT_VIOLATION"},
    {-213, "ERR_CERT_VALIDITY_TOO_LONG"},
    {-214, "ERR_CERTIFICATE_TRANSPARENCY_REQUIRED"},
    {-215, "ERR_CERT_SYMANTEC_LEGACY"},
    {-217, "ERR_CERT_KNOWN_INTERCEPTION_BLOCKED"},
    {-300, "ERR_INVALID_URL"},
    {-301, "ERR_DISALLOWED_URL_SCHEME"},
    {-302, "ERR_UNKNOWN_URL_SCHEME"},
    {-303, "ERR_INVALID_REDIRECT"},
    {-310, "ERR_TOO_MANY_REDIRECTS"},
    {-311, "ERR_UNSAFE_REDIRECT"},
    {-312, "ERR_UNSAFE_PORT"},
    {-320, "ERR_INVALID_RESPONSE"},
    {-321, "ERR_INVALID_CHUNKED_ENCODING"},
    {-322, "ERR_METHOD_NOT_SUPPORTED"},
    {-323, "ERR_UNEXPECTED_PROXY_AUTH"},
    {-324, "ERR_EMPTY_RESPONSE"},
    {-325, "ERR_RESPONSE_HEADERS_TOO_BIG"},
    {-327, "ERR_PAC_SCRIPT_FAILED"},
    {-328, "ERR_REQUEST_RANGE_NOT_SATISFIABLE"},
    {-329, "ERR_MALFORMED_IDENTITY"},
    {-330, "ERR_CONTENT_DECODING_FAILED"},
    {-331, "ERR_NETWORK_IO_SUSPENDED"},
    {-332, "ERR_SYN_REPLY_NOT_RECEIVED"},
    {-333, "ERR_ENCODING_CONVERSION_FAILED"},
    {-334, "ERR_UNRECOGNIZED_FTP_DIRECTORY_LISTING_FORMAT"},
    {-336, "ERR_NO_SUPPORTED_PROXIES"},
    {-337, "ERR_HTTP2_PROTOCOL_ERROR"},
    {-338, "ERR_INVALID_AUTH_CREDENTIALS"},
    {-339, "ERR_UNSUPPORTED_AUTH_SCHEME"},
    {-340, "ERR_ENCODING_DETECTION_FAILED"},
    {-341, "ERR_MISSING_AUTH_CREDENTIALS"},
    {-342, "ERR_UNEXPECTED_SECURITY_LIBRARY_STATUS"},
    {-343, "ERR_MISCONFIGURED_AUTH_ENVIRONMENT"},
    {-344, "ERR_UNDOCUMENTED_SECURITY_LIBRARY_STATUS"},
    {-345, "ERR_RESPONSE_BODY_TOO_BIG_TO_DRAIN"},
    {-346, "ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH"},
    {-347, "ERR_INCOMPLETE_HTTP2_HEADERS"},
    {-348, "ERR_PAC_NOT_IN_DHCP"},
    {-349, "ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION"},
    {-350, "ERR_RESPONSE_HEADERS_MULTIPLE_LOCATION"},
    {-351, "ERR_HTTP2_SERVER_REFUSED_STREAM"},
    {-352, "ERR_HTTP2_PING_FAILED"},
    {-354, "ERR_CONTENT_LENGTH_MISMATCH"},
    {-355, "ERR_INCOMPLETE_CHUNKED_ENCODING"},
    {-356, "ERR_QUIC_PROTOCOL_ERROR"},
    {-357, "ERR_RESPONSE_HEADERS_TRUNCATED"},
    {-358, "ERR_QUIC_HANDSHAKE_FAILED"},
    {-360, "ERR_HTTP2_INADEQUATE_TRANSPORT_SECURITY"},
    {-361, "ERR_HTTP2_FLOW_CONTROL_ERROR"},
    {-362, "ERR_HTTP2_FRAME_SIZE_ERROR"},
    {-363, "ERR_HTTP2_COMPRESSION_ERROR"},
    {-364, "ERR_PROXY_AUTH_REQUESTED_WITH_NO_CONNECTION"},
    {-365, "ERR_HTTP_1_1_REQUIRED"},
    {-366, "ERR_PROXY_HTTP_1_1_REQUIRED"},
    {-367, "ERR_PAC_SCRIPT_TERMINATED"},
    {-370, "ERR_INVALID_HTTP_RESPONSE"},
    {-371, "ERR_CONTENT_DECODING_INIT_FAILED"},
    {-372, "ERR_HTTP2_RST_STREAM_NO_ERROR_RECEIVED"},
    {-373, "ERR_HTTP2_PUSHED_STREAM_NOT_AVAILABLE"},
    {-374, "ERR_HTTP2_CLAIMED_PUSHED_STREAM_RESET_BY_SERVER"},
    {-375, "ERR_TOO_MANY_RETRIES"},
    {-376, "ERR_HTTP2_STREAM_CLOSED"},
    {-377, "ERR_HTTP2_CLIENT_REFUSED_STREAM"},
    {-378, "ERR_HTTP2_PUSHED_RESPONSE_DOES_NOT_MATCH"},
    {-379, "ERR_HTTP_RESPONSE_CODE_FAILURE"},
    {-380, "ERR_QUIC_CERT_ROOT_NOT_KNOWN"},
    {-400, "ERR_CACHE_MISS"},
    {-401, "ERR_CACHE_READ_FAILURE"},
    {-402, "ERR_CACHE_WRITE_FAILURE"},
    {-403, "ERR_CACHE_OPERATION_NOT_SUPPORTED"},
    {-404, "ERR_CACHE_OPEN_FAILURE"},
    {-405, "ERR_CACHE_CREATE_FAILURE"},
    {-406, "ERR_CACHE_RACE"},
    {-407, "ERR_CACHE_CHECKSUM_READ_FAILURE"},
    {-408, "ERR_CACHE_CHECKSUM_MISMATCH"},
    {-409, "ERR_CACHE_LOCK_TIMEOUT"},
    {-410, "ERR_CACHE_AUTH_FAILURE_AFTER_READ"},
    {-411, "ERR_CACHE_ENTRY_NOT_SUITABLE"},
    {-412, "ERR_CACHE_DOOM_FAILURE"},
    {-413, "ERR_CACHE_OPEN_OR_CREATE_FAILURE"},
    {-501, "ERR_INSECURE_RESPONSE"},
    {-502, "ERR_NO_PRIVATE_KEY_FOR_CERT"},
    {-503, "ERR_ADD_USER_CERT_FAILED"},
    {-504, "ERR_INVALID_SIGNED_EXCHANGE"},
    {-505, "ERR_INVALID_WEB_BUNDLE"},
    {-506, "ERR_TRUST_TOKEN_OPERATION_FAILED"},
    {-507, "ERR_TRUST_TOKEN_OPERATION_SUCCESS_WITHOUT_SENDING_REQUEST"},
    {-601, "ERR_FTP_FAILED"},
    {-602, "ERR_FTP_SERVICE_UNAVAILABLE"},
    {-603, "ERR_FTP_TRANSFER_ABORTED"},
    {-604, "ERR_FTP_FILE_BUSY"},
    {-605, "ERR_FTP_SYNTAX_ERROR"},
    {-606, "ERR_FTP_COMMAND_NOT_SUPPORTED"},
    {-607, "ERR_FTP_BAD_COMMAND_SEQUENCE"},
    {-701, "ERR_PKCS12_IMPORT_BAD_PASSWORD"},
    {-702, "ERR_PKCS12_IMPORT_FAILED"},
    {-703, "ERR_IMPORT_CA_CERT_NOT_CA"},
    {-704, "ERR_IMPORT_CERT_ALREADY_EXISTS"},
    {-705, "ERR_IMPORT_CA_CERT_FAILED"},
    {-706, "ERR_IMPORT_SERVER_CERT_FAILED"},
    {-707, "ERR_PKCS12_IMPORT_INVALID_MAC"},
    {-708, "ERR_PKCS12_IMPORT_INVALID_FILE"},
    {-709, "ERR_PKCS12_IMPORT_UNSUPPORTED"},
    {-710, "ERR_KEY_GENERATION_FAILED"},
    {-712, "ERR_PRIVATE_KEY_EXPORT_FAILED"},
    {-713, "ERR_SELF_SIGNED_CERT_GENERATION_FAILED"},
    {-714, "ERR_CERT_DATABASE_CHANGED"},
    {-800, "ERR_DNS_MALFORMED_RESPONSE"},
    {-801, "ERR_DNS_SERVER_REQUIRES_TCP"},
    {-802, "ERR_DNS_SERVER_FAILED"},
    {-803, "ERR_DNS_TIMED_OUT"},
    {-804, "ERR_DNS_CACHE_MISS"},
    {-805, "ERR_DNS_SEARCH_EMPTY"},
    {-806, "ERR_DNS_SORT_ERROR"},
    {-807, "ERR_DNS_HTTP_FAILED"},
    {-808, "ERR_DNS_NAME_HTTPS_ONLY"},
};

// Words for the other errors a person may meet; the rest are named by their kind and the engine's name.
constexpr std::pair<int, std::string_view> kOtherWords[] = {
    {-2, "加载失败"},
    {-6, "找不到文件"},
    {-21, "网络已改变"},
    {-104, "连接失败"},
    {-106, "没有网络连接"},
    {-108, "地址无效"},
    {-109, "地址不可达"},
    {-111, "代理隧道连接失败"},
    {-130, "连接不上代理服务器"},
    {-300, "地址无效"},
    {-301, "不允许的地址类型"},
    {-302, "不认识的地址类型"},
    {-303, "重定向到无效地址"},
    {-311, "不安全的重定向"},
    {-320, "服务器的响应无效"},
    {-321, "分块传输编码错误"},
    {-324, "服务器没有返回数据"},
    {-325, "响应头太大"},
    {-328, "请求的范围无法满足"},
    {-330, "内容解码失败"},
    {-337, "HTTP/2 协议错误"},
    {-354, "响应长度不符"},
    {-355, "分块传输不完整"},
    {-356, "QUIC 协议错误"},
    {-370, "不是有效的 HTTP 响应"},
};

// Searches the table from the front and returns the text of the first entry whose number matches.
// An empty string_view means the number is absent, and callers take it that way.
template <size_t N>
std::string_view lookUp(const std::pair<int, std::string_view> (&table)[N], int code) {
  const auto found = std::find_if(std::begin(table), std::end(table), [code](const auto& e) { return e.first == code; });
  return found == std::end(table) ? std::string_view() : found->second;
}

// The kind of an error by the engine's ranges of numbers.
std::string kindWords(int code) {
  // The tests are tried in order, so each one only sees numbers that every earlier test rejected,
  // and each branch covers a band of one hundred. For example, -137 fails "> -100" and passes ">
  // -200", so it is a connection error, and -808 first passes at "> -900". Zero and positive
  // numbers land in the first band, and anything at -900 or below gets the general word.
  if (code > -100) return "系统错误";
  if (code > -200) return "连接错误";
  if (code > -300) return "证书错误";
  if (code > -400) return "HTTP 错误";
  if (code > -500) return "缓存错误";
  if (code > -600) return "安全错误";
  if (code > -700) return "FTP 错误";
  if (code > -800) return "证书库错误";
  if (code > -900) return "域名解析错误";
  return "网络错误";
}

// Hand-written words come first, then the kind plus the engine's name, then a general text with
// the number. Example: -324 returns its words directly. -118 has no words but has a name, so it
// becomes the connection kind followed by ERR_CONNECTION_TIMED_OUT. -28 is in neither table, so it
// ends as the general text with "代码 -28".
std::string otherText(int code) {
  if (const std::string_view words = lookUp(kOtherWords, code); !words.empty()) return std::string(words);
  if (const std::string_view name = NetErrorName(code); !name.empty()) return kindWords(code) + " " + std::string(name);
  return "网络错误（代码 " + std::to_string(code) + "）";
}

// FailureOfLoadError only consults this set after its own switch, so a number listed there would
// win over this set.
bool isTlsError(int code) {
  constexpr std::array kTls{-107, -110, -112, -113, -114, -116, -117, -123, -125, -126, -129, -134, -135,
                            -141, -148, -149, -151, -153, -156, -159, -164, -167, -172, -177, -180, -181};
  return std::find(kTls.begin(), kTls.end(), code) != kTls.end();
}

}  // namespace

// Returns empty for any number not in kNetErrors, including 0 and every positive value.
std::string_view NetErrorName(int code) { return lookUp(kNetErrors, code); }

// Most categories have fixed words. HttpStatus reads verdict.code as the status, so code 404 gives
// "HTTP 404". None and Other, and any value the switch does not list, fall through to otherText
// with the engine's number.
std::string LoadFailureText(const LineVerdict& verdict) {
  switch (verdict.failure) {
    case LoadFailure::NameNotFound: return "找不到主机";
    case LoadFailure::Refused: return "连接被拒绝";
    case LoadFailure::Reset: return "连接被重置";
    case LoadFailure::Tls: return "TLS 错误";
    case LoadFailure::Certificate: return "证书无效";
    case LoadFailure::UnsafePort: return "端口不安全，不能连接";
    case LoadFailure::TooManyRedirects: return "重定向次数过多";
    // Here code is an HTTP status rather than an engine number, so it must not go through
    // otherText; 404 there would only find the general text.
    case LoadFailure::HttpStatus: return "HTTP " + std::to_string(verdict.code);
    case LoadFailure::TimedOut: return "超时";
    case LoadFailure::Blocked: return "已拦截";
    case LoadFailure::Aborted: return "加载被中止";
    case LoadFailure::None:
    case LoadFailure::Other: break;
  }
  // For a verdict whose failure is None and whose code is still 0, neither table has an entry, so
  // the result is the general text with "代码 0".
  return otherText(verdict.code);
}

namespace {

// CannotOpen, and any kind the switch does not list, take the "打不开：" prefix plus the failure text.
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
  // Only a positive count is shown, so zero or a negative number adds nothing.
  if (verdict.blockedRequests > 0) text += "（拦截 " + std::to_string(verdict.blockedRequests) + " 个请求）";
  return text;
}

// A smaller rank sorts earlier in LineWindow::refreshTable: 0 for Video, 1 for NoVideo, 2 for
// CannotOpen, and 3 for no verdict.
int VerdictRank(const LineVerdict* verdict) {
  if (!verdict) return 3;
  switch (verdict->kind) {
    case LineVerdictKind::Video: return 0;
    case LineVerdictKind::NoVideo: return 1;
    case LineVerdictKind::CannotOpen: return 2;
  }
  // Reached only for a kind outside the three listed, which ranks it with unchecked lines.
  return 3;
}

// The domain decides first for Dns, Certificate and HttpStatus, whatever the number. Every other
// domain falls through to the number.
LoadFailure FailureOfLoadError(LoadErrorDomain domain, int code) {
  switch (domain) {
    case LoadErrorDomain::Dns: return LoadFailure::NameNotFound;
    case LoadErrorDomain::Certificate: return LoadFailure::Certificate;
    // With this domain the code is an HTTP status, which is how LoadFailureText reads it.
    case LoadErrorDomain::HttpStatus: return LoadFailure::HttpStatus;
    default: break;
  }
  // Single numbers are matched here before any range, so a number listed here keeps its category
  // even if it lies in one of the bands below.
  switch (code) {
    case -3: return LoadFailure::Aborted;
    case -7:
    case -118:
    case -803: return LoadFailure::TimedOut;
    // Stopped on this side: by the request filter, by the engine's rules for a response, or
    // (the engine's word for an intercepted request on some versions) access denied.
    case -10:
    case -20:
    case -22:
    case -27:
    case -29:
    case -30:
    case -32:
    case -138: return LoadFailure::Blocked;
    case -100:
    case -101:
    case -103: return LoadFailure::Reset;
    case -102: return LoadFailure::Refused;
    case -105:
    case -137:
    case -166: return LoadFailure::NameNotFound;
    case -136:
    case -150:
    case -380:
    case -501: return LoadFailure::Certificate;
    case -310: return LoadFailure::TooManyRedirects;
    case -312: return LoadFailure::UnsafePort;
    default: break;
  }
  // The TLS set is checked after the switch. Then the certificate band (-200 to -299) and the
  // name-resolution band (-800 to -899) catch numbers not listed one by one. For example, domain
  // Connection with -202 becomes Certificate, and -808 becomes NameNotFound.
  if (isTlsError(code)) return LoadFailure::Tls;
  if (code <= -200 && code > -300) return LoadFailure::Certificate;
  if (code <= -800 && code > -900) return LoadFailure::NameNotFound;
  // Everything else is Other, and its text then comes from otherText. For example, -324 shows the
  // hand-written words from kOtherWords.
  return LoadFailure::Other;
}

}  // namespace zedade
