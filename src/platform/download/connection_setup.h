#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/download/part_plan.h"

namespace zedade {
struct DownloadRequest;
}

namespace zedade::download {

// What one connection of a task asks for.
struct ConnectionSetup {
  std::string address;             // as it goes on the wire
  std::optional<ByteRange> range;  // bytes asked for; end 0 or less: to the end of the file
  bool openEnded = false;          // ask "begin-" even though the part has an end
};

// Sets a connection's transfer options from the task: protocols, redirects, time-outs, proxy,
// block size and speed limit, Referer (http) or login and transfer mode (ftp), and its range.
// The callbacks and their data are the caller's.
void SetUpConnection(CURL* easy, const DownloadRequest& request, const ConnectionSetup& setup);

}  // namespace zedade::download
