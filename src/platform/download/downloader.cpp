#include "platform/download/downloader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/curl_init.h"
#include "platform/download/download_naming.h"
#include "platform/download/task_state.h"
#include "platform/download/transfer.h"
#include "platform/url.h"

namespace zedade {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kStopPollMs = 20;

}  // namespace

Downloader::Downloader() = default;

Downloader::~Downloader() {
  if (!m_thread.joinable()) return;
  const int stopWaitMs = m_task->request.stopWaitMs;
  {
    std::lock_guard lock(m_task->mutex);
    m_task->stopRequested = true;
    m_task->stopping = true;
    if (m_task->wakeFd >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(m_task->wakeFd, &one, sizeof one);
    }
  }
  const bool onTaskThread = std::this_thread::get_id() == m_thread.get_id();
  const auto deadline = SteadyClock::now() + milliseconds(std::max(0, stopWaitMs));
  bool leaving = false;
  for (;;) {
    {
      std::lock_guard lock(m_task->mutex);
      // Past its connections and outside any callback, the thread only returns.
      leaving = m_task->connectionsEnded && !m_task->inCallback;
      if (m_task->connectionsEnded || onTaskThread) break;
    }
    const auto now = SteadyClock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(milliseconds(kStopPollMs), deadline - now));
  }
  if (leaving && !onTaskThread) {
    m_thread.join();
    return;
  }
  m_thread.detach();
  // The thread may never run again (the program ends next): its partial file goes now. Should the
  // thread still commit it, its rename finds no file and the task fails as stopped tasks do.
  std::lock_guard lock(m_task->mutex);
  if (!m_task->partPath.empty()) ::unlink(m_task->partPath.c_str());
}

bool Downloader::start(DownloadRequest request) {
  if (running()) return false;
  if (request.url.empty() || !download::IsSupportedScheme(url::SchemeOf(request.url))) return false;
  if (m_thread.joinable()) m_thread.join();  // the last task's thread is leaving
  EnsureCurlReady();
  request.connections = std::max(1, request.connections);
  m_task = std::make_shared<Shared>(std::move(request));
  m_thread = std::thread([task = m_task] { download::RunTask(task); });
  return true;
}

bool Downloader::running() const {
  if (!m_task) return false;
  std::lock_guard lock(m_task->mutex);
  return !m_task->finished;
}

int64_t Downloader::doneLength() const { return m_task ? m_task->done.load(std::memory_order_relaxed) : 0; }

std::optional<DownloadResult> Downloader::result() const {
  if (!m_task) return std::nullopt;
  std::lock_guard lock(m_task->mutex);
  return m_task->result;
}

}  // namespace zedade
