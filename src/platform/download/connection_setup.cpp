#include "platform/download/connection_setup.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/ascii.h"
#include "platform/download/download_naming.h"
#include "platform/download/downloader.h"
#include "platform/url.h"

namespace zedade::download {
namespace {

// Text mode for an FTP file under FtpTransferMode::ByExtension: any extension not in the list.
bool FtpTextFor(const DownloadRequest& request) {
  if (request.ftpMode != FtpTransferMode::ByExtension) return request.ftpMode == FtpTransferMode::Text;
  const std::string name = FileNameFromAddress(request.url);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return true;
  const std::string_view extension = std::string_view(name).substr(dot);
  std::string_view list = request.binaryExtensions;
  while (!list.empty()) {
    const size_t bar = list.find('|');
    if (ascii::EqualsIgnoringCase(list.substr(0, bar), extension)) return false;
    list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
  }
  return true;
}

}  // namespace

long ReadBytes(const DownloadRequest& request) {
  const long block = std::clamp(request.receiveBlockSize, 1024, CURL_MAX_READ_SIZE);
  // Small reads under a limit, so that the pauses between them stay short.
  if (request.speedLimit > 0) return static_cast<long>(std::clamp<int64_t>(request.speedLimit / 4, 1024, block));
  return std::max(block, kLeastReadBytes);
}

void SetUpConnection(CURL* e, const DownloadRequest& request, const ConnectionSetup& setup) {
  const bool http = url::SchemeOf(request.url).starts_with("http");
  curl_easy_setopt(e, CURLOPT_URL, setup.address.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Zedade");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, request.connectTimeoutMs)));
  // An empty proxy turns off the environment's proxies too.
  curl_easy_setopt(e, CURLOPT_PROXY, request.proxy ? request.proxy->c_str() : "");
  if (request.speedLimit > 0)
    curl_easy_setopt(e, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(request.speedLimit));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, ReadBytes(request));
  if (http) {
    const std::string referer =
        request.referer ? *request.referer : DefaultReferer(url::Encoded(request.url, url::Fragment::Keep));
    curl_easy_setopt(e, CURLOPT_REFERER, referer.c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_USERNAME, request.userName.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((request.receiveTimeoutMs + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, FtpTextFor(request) ? 1L : 0L);
  }
  if (setup.range) {
    const bool toEnd = setup.openEnded || setup.range->end <= setup.range->begin;
    const std::string range =
        std::to_string(setup.range->begin) + "-" + (toEnd ? std::string() : std::to_string(setup.range->end - 1));
    curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // copied by curl
  }
}

}  // namespace zedade::download
