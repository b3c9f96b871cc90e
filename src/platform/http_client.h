#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/text.h"

namespace zedade {

// How much of a body a fetch keeps. Past its limit the transfer is stopped and the bytes up to the
// limit are the result, as for a transfer that breaks off: a server that streams without end cannot
// grow the program without end.
//
// The announcement block is a few lines on a blog page, and whole blog pages stay well under 1 MiB.
inline constexpr std::size_t kAnnouncementBodyLimit = std::size_t{4} << 20;
// Results pages run to a few MiB. A search holds the page and one converted copy of it, so this
// keeps a search of a hostile page to a few hundred MiB at most.
inline constexpr std::size_t kResultsPageBodyLimit = std::size_t{64} << 20;

// Limits that bound every fetch. A time-out of 0 turns that time-out off; maxRedirects 0 follows
// no redirect.
struct HttpOptions {
  long connectTimeoutMs = 10'000;  // name lookup, TCP and TLS set-up of each connection
  long stallTimeoutMs = 15'000;    // no byte for this long ends it (checked about once a second)
  long totalTimeoutMs = 60'000;    // the longest any fetch may block its caller
  long maxRedirects = 10;
  std::size_t maxBodyBytes = kResultsPageBodyLimit;  // bytes kept of one response body
  // Slower than lowSpeedBytesPerSecond for lowSpeedTimeMs (whole seconds, rounded up) ends a fetch
  // with the bytes received so far: a server that trickles a byte now and then never stalls, and
  // would otherwise hold a search's window until the total limit. Either at 0 turns the rule off.
  // The time is above the stall limit so that a slow server still gets its stall allowance first.
  long lowSpeedBytesPerSecond = 1024;
  long lowSpeedTimeMs = 20'000;
  // When given and set (from any thread), the fetch ends within about a second, as a broken one:
  // a program that closes does not wait out a slow server. It must outlive the fetch.
  const std::atomic<bool>* cancel = nullptr;
};

// The limits FetchHttp uses when none are given. Tests shorten them; safe to call from any thread.
HttpOptions DefaultHttpOptions();
void SetDefaultHttpOptions(const HttpOptions& options);

struct HttpResult {
  enum class Outcome {
    Complete,  // the whole response body arrived (whatever the status code)
    Partial,   // the transfer broke off, stalled, was too slow or reached the body limit; body holds
               // the bytes received so far (up to the limit)
    Failed,    // nothing usable: bad address, no connection, too many redirects, ...; body empty
  };
  ByteBlock body;
  long status = 0;  // status code of the last response, 0 when none arrived
  Outcome outcome = Outcome::Failed;
  std::string reason;       // why it is not Complete, for logs and tests
  bool cutAtLimit = false;  // Partial because the body reached HttpOptions::maxBodyBytes
};

// A synchronous GET in HTTP/1.0 of an absolute http or https address, as an old desktop browser
// sends it: its user agent, "Accept: */*", no-cache request headers, nothing cached on our side.
// The part of the address from the first "#" on is not sent; bytes of 0x80 and above (GBK text),
// spaces and control bytes are percent-encoded. Redirects are followed up to maxRedirects.
// Proxy settings of the environment are not used. Blocks the calling thread; thread-safe.
HttpResult FetchHttp(const Text& address, const HttpOptions& options);
HttpResult FetchHttp(const Text& address);
// With the default options, their body limit lowered to maxBodyBytes.
HttpResult FetchHttpUpTo(const Text& address, std::size_t maxBodyBytes);

// What handlers use: the body (also of an error status, or the part of a broken transfer), or an
// empty block on any other failure. The default options' limits apply; maxBodyBytes lowers their
// body limit for this fetch.
ByteBlock FetchBodyOrEmpty(const Text& address, std::size_t maxBodyBytes = kResultsPageBodyLimit);

}  // namespace zedade
