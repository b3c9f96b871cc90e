#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/download/downloader.h"
#include "platform/download/response_head.h"

namespace zedade::download {

struct ConnectionSetup;
class PartFile;

using SteadyClock = std::chrono::steady_clock;

// A request to be made: the task's first (the probe, whose answer decides size, name and parts)
// or one for the rest of a part.
struct Ask {
  bool probe = false;
  bool askRange = true;  // the probe asks "bytes=0-" over http, to learn whether ranges work
  int64_t partBegin = 0;
  int64_t begin = 0;
  int64_t end = -1;  // one past the part's last byte; -1 while unknown
  int tries = 1;     // tries of this part, this one included
  SteadyClock::time_point due;
};

// How the task's thread judged a connection's first answer.
enum class Verdict { None, Pending, Go, Stop };

// One connection. The fields from `position` on belong to its thread while it runs; the task's
// thread uses them only while the thread waits for a verdict and once it has ended.
struct Connection {
  class ConnectionWorker* worker = nullptr;
  int index = 0;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;  // holds only `easy`, driven by `thread`
  std::thread thread;
  bool live = false;                // task's thread: its thread runs or its end is not yet handled
  std::atomic<bool> leave{false};   // the task's thread asks it to end (start over, task ending)
  Verdict verdict = Verdict::None;  // under the worker's inbox lock
  bool settled = false;             // its answer led to a decision of the task; no retry of its own
  Ask ask;
  int64_t position = 0;   // next byte to store
  std::string unwritten;  // received bytes just before position, not yet in the file
  int64_t pushed = 0;        // the bytes from the ask's begin to here are on their way to the disk
  int64_t pushedBefore = 0;  // and those up to here are on it (the stretch before `pushed`'s)
  bool checked = false;   // its answer has been accepted
  bool whole = false;     // it reached its end and was cut off on purpose
  bool answered = false;  // some byte of the answer has come
  // Bytes of the answer so far; its thread notes when it last saw the count change, so that the
  // callbacks need no clock.
  int64_t received = 0;
  int64_t receivedSeen = 0;
  SteadyClock::time_point added;
  SteadyClock::time_point lastActivity;
  SteadyClock::time_point windowStart;  // of the low-speed rule
  int64_t windowReceived = 0;
  DownloadFailure cutFor = DownloadFailure::None;  // why its thread cut it off itself
  std::string cutReason;
  int writeError = 0;  // errno of a failed write of its bytes
  CURLcode code = CURLE_OK;
  ResponseHead head;  // the latest response's (a redirect starts a new one)
  char error[CURL_ERROR_SIZE] = {};
};

// The connections' side of a transfer. Each connection receives on a thread of its own (its own
// curl multi handle) and writes its bytes at their offsets in the file, through a buffer of its
// own, so receiving and storing use every core. Its first bytes wait until the task's thread has
// judged its answer (verdict); when it ends, for whatever reason, it stores what it holds and hands
// itself back. The task's thread learns of both through the inbox, woken by an eventfd, and never
// blocks a connection otherwise.
class ConnectionWorker {
 public:
  // `file` is read for its descriptor only once a connection's answer has been accepted.
  ConnectionWorker(const DownloadRequest& request, const std::atomic<bool>& stopping, std::atomic<int64_t>& done,
                   const PartFile& file, bool http);
  ~ConnectionWorker();
  ConnectionWorker(const ConnectionWorker&) = delete;
  ConnectionWorker& operator=(const ConnectionWorker&) = delete;

  // The eventfd that wakes the task's thread (also written by an owner that stops the task); -1
  // when it could not be made, and then nothing can run.
  int wakeFd() const { return m_wake; }

  // On the task's thread.
  // Makes the connection's curl handles for `setup`; false when they cannot be had.
  bool open(Connection& c, const ConnectionSetup& setup);
  // Starts its thread; throws std::system_error when no thread can be had.
  void start(Connection& c);
  // Waits until a connection has news or the owner stops the task, at most pollMs.
  void waitForNews(int pollMs);
  // The connections waiting for a verdict and those whose threads have ended, since the last call.
  void takeNews(std::vector<Connection*>& toJudge, std::vector<Connection*>& ended);
  void giveVerdict(Connection& c, bool go);
  // Asks every live connection to leave and forgets the news they leave behind; retire() each after.
  void askToLeave(const std::vector<Connection*>& live);
  // Waits for its thread, if any, and frees its handles and its buffer; its easy handle has left
  // its multi handle already.
  void retire(Connection& c);

  // On a connection's thread (curl's callbacks).
  size_t onBody(Connection& c, const char* data, size_t size);
  size_t onHeader(Connection& c, std::string_view line);

 private:
  // On a connection's thread.
  void drive(Connection& c);
  bool awaitVerdict(Connection& c);
  bool cutIfOverdue(Connection& c);
  bool flush(Connection& c);
  // Hands the bytes stored since the last push up to `end` to the disk once they make a stretch.
  void pushStored(Connection& c, int64_t end);
  void post(Connection& c, std::vector<Connection*>& box);
  bool stopping(const Connection& c) const {
    return m_stopping.load(std::memory_order_relaxed) || c.leave.load(std::memory_order_relaxed);
  }

  const DownloadRequest& m_request;
  const std::atomic<bool>& m_stopping;
  std::atomic<int64_t>& m_done;
  const PartFile& m_file;
  const bool m_http;
  int m_wake = -1;
  std::mutex m_inboxMutex;
  std::condition_variable m_verdictGiven;
  std::vector<Connection*> m_toJudge;  // waiting in their body callback for a verdict
  std::vector<Connection*> m_ended;    // their threads are done with them
};

}  // namespace zedade::download
