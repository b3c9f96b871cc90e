#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/curl_init.h"
#include "platform/url.h"

namespace zedade {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::mutex g_optionsMutex;
HttpOptions g_defaultOptions;

// What one request (one hop of a redirect chain) has received.
struct Transfer {
  ByteBlock body;
  std::size_t bodyLimit = 0;
  bool cutAtLimit = false;       // the body reached bodyLimit and the transfer was stopped
  bool responseStarted = false;  // a status line has arrived
  bool stalled = false;
  long stallTimeoutMs = 0;
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled = false;
  SteadyClock::time_point lastActivity;
};

// Keeps at most bodyLimit bytes; more stops the transfer (a short count is curl's write error).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const size_t kept = std::min(bytes, transfer->bodyLimit - transfer->body.size());
  transfer->body.append(data, kept);
  transfer->lastActivity = SteadyClock::now();
  if (kept < bytes) {
    transfer->cutAtLimit = true;
    return 0;
  }
  return bytes;
}

// Room for a whole body up to the limit, taken at once in address space only: memory is backed as
// bytes arrive, and the body is never moved, so a body cut at the limit costs the limit and no
// copy (growing by doubling would hold the old and the new block at once).
void ReserveBody(Transfer& transfer) { transfer.body.reserve(std::min(transfer.bodyLimit, kResultsPageBodyLimit)); }

// A small body keeps no large reservation once it has arrived.
ByteBlock Shrunk(ByteBlock body) {
  if (body.size() < body.capacity() / 2) body.shrink_to_fit();
  return body;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {  // a (further) response begins: only its body counts
    transfer->responseStarted = true;
    transfer->body.clear();
  }
  transfer->lastActivity = SteadyClock::now();
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancel && transfer->cancel->load()) {
    transfer->cancelled = true;
    return 1;  // aborts the transfer
  }
  if (transfer->stallTimeoutMs <= 0) return 0;
  const auto idle = SteadyClock::now() - transfer->lastActivity;
  if (idle < std::chrono::milliseconds(transfer->stallTimeoutMs)) return 0;
  transfer->stalled = true;
  return 1;  // aborts the transfer
}

// Errors after which the bytes received so far are the result.
bool BrokeOff(CURLcode code, const Transfer& transfer) {
  return code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_OPERATION_TIMEDOUT ||
         code == CURLE_ABORTED_BY_CALLBACK || (code == CURLE_WRITE_ERROR && transfer.cutAtLimit);
}

// curl's own text for an end by its low-speed rule (its code is the one of a time-out).
bool EndedAsTooSlow(CURLcode code, const char* errorText) {
  return code == CURLE_OPERATION_TIMEDOUT && std::string_view(errorText).starts_with("Operation too slow");
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

HttpResult Failed(std::string reason, long status = 0) {
  HttpResult result;
  result.outcome = HttpResult::Outcome::Failed;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

HttpOptions DefaultHttpOptions() {
  std::lock_guard lock(g_optionsMutex);
  return g_defaultOptions;
}

void SetDefaultHttpOptions(const HttpOptions& options) {
  std::lock_guard lock(g_optionsMutex);
  g_defaultOptions = options;
}

HttpResult FetchHttp(const Text& address, const HttpOptions& options) {
  if (address.empty()) return Failed("empty address");
  std::string wire = url::Encoded(address, url::Fragment::Drop);
  if (url::SchemeOf(wire).empty()) return Failed("address has no scheme");

  EnsureCurlReady();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Failed("curl_easy_init failed");
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const char* header : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"}) {
    headers.reset(curl_slist_append(headers.release(), header));
  }

  Transfer transfer;
  char errorText[CURL_ERROR_SIZE];

  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // the program takes no settings from the environment
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, one request at a time
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::max(options.connectTimeoutMs, 0L));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  if (options.lowSpeedBytesPerSecond > 0 && options.lowSpeedTimeMs > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, (options.lowSpeedTimeMs + 999) / 1000);
  }

  const SteadyClock::time_point start = SteadyClock::now();
  for (long hop = 0;; ++hop) {
    if (options.totalTimeoutMs > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
      if (spent >= options.totalTimeoutMs) return Failed("total time-out reached while redirected");
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs - spent));
    }
    curl_easy_setopt(h, CURLOPT_URL, wire.c_str());
    transfer = Transfer{};
    transfer.bodyLimit = options.maxBodyBytes;
    transfer.stallTimeoutMs = options.stallTimeoutMs;
    transfer.cancel = options.cancel;
    transfer.lastActivity = SteadyClock::now();
    ReserveBody(transfer);
    errorText[0] = '\0';

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (code != CURLE_OK) {
      std::string reason = errorText[0] ? errorText : curl_easy_strerror(code);
      if (transfer.cutAtLimit) {
        reason = "body limit of " + std::to_string(options.maxBodyBytes) + " bytes reached";
      } else if (transfer.cancelled) {
        reason = "cancelled";
      } else if (transfer.stalled) {
        reason = "stalled: no data for " + std::to_string(options.stallTimeoutMs) + " ms";
      } else if (EndedAsTooSlow(code, errorText)) {
        reason = "too slow: " + reason;
      } else if (code == CURLE_OPERATION_TIMEDOUT) {
        reason = "timed out: " + reason;
      }
      if (!transfer.responseStarted || !BrokeOff(code, transfer)) return Failed(std::move(reason), status);
      HttpResult result;
      result.body = Shrunk(std::move(transfer.body));
      result.status = status;
      result.outcome = HttpResult::Outcome::Partial;
      result.reason = std::move(reason);
      result.cutAtLimit = transfer.cutAtLimit;
      return result;
    }

    const char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (IsRedirect(status) && location && *location) {
      if (hop >= options.maxRedirects) return Failed("too many redirects", status);
      wire = url::Encoded(location, url::Fragment::Drop);
      continue;
    }

    HttpResult result;
    result.body = Shrunk(std::move(transfer.body));
    result.status = status;
    result.outcome = HttpResult::Outcome::Complete;
    return result;
  }
}

HttpResult FetchHttp(const Text& address) { return FetchHttp(address, DefaultHttpOptions()); }

HttpResult FetchHttpUpTo(const Text& address, std::size_t maxBodyBytes) {
  HttpOptions options = DefaultHttpOptions();
  options.maxBodyBytes = std::min(options.maxBodyBytes, maxBodyBytes);
  return FetchHttp(address, options);
}

ByteBlock FetchBodyOrEmpty(const Text& address, std::size_t maxBodyBytes) {
  HttpResult result = FetchHttpUpTo(address, maxBodyBytes);
  return result.outcome == HttpResult::Outcome::Failed ? ByteBlock() : std::move(result.body);
}

}  // namespace zedade
