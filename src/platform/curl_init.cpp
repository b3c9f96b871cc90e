#include "platform/curl_init.h"

#include <curl/curl.h>

#include <mutex>

namespace zedade {

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace zedade
