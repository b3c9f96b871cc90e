#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/download/downloader.h"

namespace zedade {

// State shared by the owner and the task's thread. The thread holds it too, so a detached thread
// never reaches into a destroyed Downloader.
struct Downloader::Shared {
  explicit Shared(DownloadRequest r) : request(std::move(r)) {}

  const DownloadRequest request;
  std::atomic<int64_t> done{0};
  std::atomic<bool> stopping{false};  // read in the transfer's hot path

  std::mutex mutex;
  bool stopRequested = false;     // the owner is going: no callback may start
  bool inCallback = false;        // the thread is inside a callback of the request
  bool connectionsEnded = false;  // every connection closed, the file closed or renamed
  bool finished = false;          // no callback comes any more; the thread is leaving
  int wakeFd = -1;                // while the task's thread runs, so that a stop can wake it
  std::string partPath;           // the partial file while it exists, so that a stop can remove it
  std::optional<DownloadResult> result;

  // Runs a callback unless the owner is going; false when it did not run.
  template <class Call>
  bool callOut(Call&& call) {
    {
      std::lock_guard lock(mutex);
      if (stopRequested) return false;
      inCallback = true;
    }
    call();
    std::lock_guard lock(mutex);
    inCallback = false;
    return true;
  }
};

namespace download {

// Names of the task's thread and of its connections' threads, as tools show them (at most 15
// characters).
inline constexpr char kTaskThreadName[] = "zedade-task";
inline constexpr char kConnectionThreadName[] = "zedade-conn";

}  // namespace download
}  // namespace zedade
