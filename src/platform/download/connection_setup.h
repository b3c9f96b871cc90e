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

// Without a speed limit a connection reads at least this many bytes at once: each read costs two
// system calls (the read and the check for more), and at 10 KiB a read a fast download spends half
// its time on them.
inline constexpr long kLeastReadBytes = 100 * 1024;

// Bytes a connection reads from its socket at once: the task's receive block, at least
// kLeastReadBytes without a speed limit; under a limit a quarter of a second's worth, at most the
// receive block.
long ReadBytes(const DownloadRequest& request);

// Sets a connection's transfer options from the task: protocols, redirects, time-outs, proxy,
// block size and speed limit, Referer (http) or login and transfer mode (ftp), and its range.
// The callbacks and their data are the caller's.
void SetUpConnection(CURL* easy, const DownloadRequest& request, const ConnectionSetup& setup);

}  // namespace zedade::download
