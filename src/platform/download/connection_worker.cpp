#include "platform/download/connection_worker.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/download/connection_setup.h"
#include "platform/download/part_file.h"
#include "platform/download/task_state.h"

namespace zedade::download {
namespace {

using std::chrono::milliseconds;

// How often a connection's thread looks at the stop flag and its time-outs.
constexpr int kPollMs = 20;
// Received bytes are gathered per connection and written in blocks of this size: a write per
// receive would double the system calls, which cost more than the copying.
constexpr size_t kWriteBlock = 512 * 1024;
// Each stretch of this many bytes stored in a row is handed to the disk at once, while the download
// goes on, so that the final sync before the rename finds little left to write.
constexpr int64_t kPushStretch = 4 * 1024 * 1024;

size_t BodyCallback(char* data, size_t, size_t size, void* user) {
  auto& c = *static_cast<Connection*>(user);
  return c.worker->onBody(c, data, size);
}

size_t HeaderCallback(char* data, size_t, size_t size, void* user) {
  auto& c = *static_cast<Connection*>(user);
  return c.worker->onHeader(c, std::string_view(data, size));
}

}  // namespace

ConnectionWorker::ConnectionWorker(const DownloadRequest& request, const std::atomic<bool>& stopping,
                                   std::atomic<int64_t>& done, const PartFile& file, bool http)
    : m_request(request),
      m_stopping(stopping),
      m_done(done),
      m_file(file),
      m_http(http),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnectionWorker::~ConnectionWorker() {
  if (m_wake >= 0) ::close(m_wake);
}

bool ConnectionWorker::open(Connection& c, const ConnectionSetup& setup) {
  c.worker = this;
  c.easy = curl_easy_init();
  if (!c.easy) return false;
  SetUpConnection(c.easy, m_request, setup);
  curl_easy_setopt(c.easy, CURLOPT_PRIVATE, &c);
  curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, BodyCallback);
  curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &c);
  curl_easy_setopt(c.easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(c.easy, CURLOPT_HEADERDATA, &c);
  curl_easy_setopt(c.easy, CURLOPT_ERRORBUFFER, c.error);
  c.multi = curl_multi_init();
  if (!c.multi || curl_multi_add_handle(c.multi, c.easy) != CURLM_OK) {
    if (c.multi) curl_multi_cleanup(c.multi);
    curl_easy_cleanup(c.easy);
    c.easy = nullptr;
    c.multi = nullptr;
    return false;
  }
  return true;
}

void ConnectionWorker::start(Connection& c) {
  try {
    c.thread = std::thread([this, &c] { drive(c); });
  } catch (...) {
    curl_multi_remove_handle(c.multi, c.easy);
    throw;
  }
}

size_t ConnectionWorker::onHeader(Connection& c, std::string_view line) {
  if (stopping(c)) return 0;
  c.answered = true;
  c.received += static_cast<int64_t>(line.size());
  if (m_http) c.head.addLine(line);
  return line.size();
}

size_t ConnectionWorker::onBody(Connection& c, const char* data, size_t size) {
  if (stopping(c)) return 0;
  c.answered = true;
  c.received += static_cast<int64_t>(size);
  if (!c.checked) {
    if (!awaitVerdict(c)) return 0;
    c.checked = true;
  }
  size_t take = size;
  if (c.ask.end >= 0) take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), c.ask.end - c.position));
  if (c.unwritten.size() + take > kWriteBlock && !flush(c)) return 0;
  if (take >= kWriteBlock) {
    c.writeError = WriteFully(m_file.fd(), data, take, c.position);
    if (c.writeError != 0) return 0;
    pushStored(c, c.position + static_cast<int64_t>(take));
  } else if (take > 0) {
    if (c.unwritten.capacity() < kWriteBlock) c.unwritten.reserve(kWriteBlock);
    c.unwritten.append(data, take);
  }
  c.position += static_cast<int64_t>(take);
  m_done.fetch_add(static_cast<int64_t>(take), std::memory_order_relaxed);
  if (take < size) c.whole = true;  // the rest belongs to another connection
  return take;
}

// The first bytes of an answer wait for the task's thread, which takes the file's size and name
// from the first connection's answer and checks every later one against it.
bool ConnectionWorker::awaitVerdict(Connection& c) {
  {
    std::lock_guard lock(m_inboxMutex);
    c.verdict = Verdict::Pending;
  }
  post(c, m_toJudge);
  std::unique_lock lock(m_inboxMutex);
  while (c.verdict == Verdict::Pending) {
    if (stopping(c)) return false;
    m_verdictGiven.wait_for(lock, milliseconds(kPollMs));
  }
  return c.verdict == Verdict::Go;
}

void ConnectionWorker::giveVerdict(Connection& c, bool go) {
  {
    std::lock_guard lock(m_inboxMutex);
    c.verdict = go ? Verdict::Go : Verdict::Stop;
  }
  m_verdictGiven.notify_all();
}

void ConnectionWorker::post(Connection& c, std::vector<Connection*>& box) {
  {
    std::lock_guard lock(m_inboxMutex);
    box.push_back(&c);
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void ConnectionWorker::waitForNews(int pollMs) {
  pollfd wake{m_wake, POLLIN, 0};
  if (::poll(&wake, 1, pollMs) > 0) {
    uint64_t ignored = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &ignored, sizeof ignored);
  }
}

void ConnectionWorker::takeNews(std::vector<Connection*>& toJudge, std::vector<Connection*>& ended) {
  std::lock_guard lock(m_inboxMutex);
  toJudge.swap(m_toJudge);
  ended.swap(m_ended);
}

void ConnectionWorker::askToLeave(const std::vector<Connection*>& live) {
  {
    std::lock_guard lock(m_inboxMutex);
    for (Connection* c : live) c->leave = true;
    m_toJudge.clear();
    m_ended.clear();
  }
  m_verdictGiven.notify_all();
  for (Connection* c : live) curl_multi_wakeup(c->multi);
}

void ConnectionWorker::retire(Connection& c) {
  if (c.thread.joinable()) c.thread.join();
  c.live = false;
  std::string().swap(c.unwritten);
  curl_multi_cleanup(c.multi);
  curl_easy_cleanup(c.easy);
  c.multi = nullptr;
  c.easy = nullptr;
  std::lock_guard lock(m_inboxMutex);  // what it handed over while leaving
  std::erase(m_toJudge, &c);
  std::erase(m_ended, &c);
}

bool ConnectionWorker::flush(Connection& c) {
  if (c.unwritten.empty() || c.writeError != 0) return c.writeError == 0;
  const int64_t offset = c.position - static_cast<int64_t>(c.unwritten.size());
  c.writeError = WriteFully(m_file.fd(), c.unwritten.data(), c.unwritten.size(), offset);
  c.unwritten.clear();
  if (c.writeError == 0) pushStored(c, c.position);
  return c.writeError == 0;
}

void ConnectionWorker::pushStored(Connection& c, int64_t end) {
  if (end - c.pushed < kPushStretch) return;
  StartWriteOut(m_file.fd(), c.pushed, end - c.pushed);
  // The stretch before is waited for: the connection keeps at most two stretches in flight, so
  // the data left for the final sync stays small, however fast the bytes come.
  if (c.pushedBefore < c.pushed) WaitForWriteOut(m_file.fd(), c.pushedBefore, c.pushed - c.pushedBefore);
  c.pushedBefore = c.pushed;
  c.pushed = end;
}

// The connection's thread: drives its transfer until it ends, is cut off for its time-outs, or is
// asked to leave, stores what it holds, and hands the connection back to the task's thread.
void ConnectionWorker::drive(Connection& c) {
  ::pthread_setname_np(::pthread_self(), kConnectionThreadName);
  for (;;) {
    if (stopping(c)) break;
    int running = 0;
    curl_multi_perform(c.multi, &running);
    int left = 0;
    bool done = false;
    while (CURLMsg* message = curl_multi_info_read(c.multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      c.code = message->data.result;
      done = true;
    }
    if (done) break;
    if (cutIfOverdue(c)) {
      c.code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(c.multi, nullptr, 0, kPollMs, nullptr);
  }
  curl_multi_remove_handle(c.multi, c.easy);
  flush(c);  // what came is good, whatever ends the connection
  post(c, m_ended);
}

// On the connection's thread: the low-speed rule, the silence limit, and the time the server has
// for the first byte of its answer. True when the connection is to be cut off.
bool ConnectionWorker::cutIfOverdue(Connection& c) {
  const auto now = SteadyClock::now();
  const auto cut = [&](std::string reason) {
    c.cutFor = DownloadFailure::Stalled;
    c.cutReason = "connection " + std::to_string(c.index) + ": " + reason;
    return true;
  };
  if (c.received != c.receivedSeen) {
    c.receivedSeen = c.received;
    c.lastActivity = now;
  }
  if (m_request.lowSpeedMs > 0 && now - c.windowStart >= milliseconds(m_request.lowSpeedMs)) {
    const int64_t least = m_request.lowSpeedBytes * m_request.lowSpeedMs / 1000;
    if (c.received - c.windowReceived < least)
      return cut("under " + std::to_string(m_request.lowSpeedBytes) + " bytes per second for " +
                 std::to_string(m_request.lowSpeedMs) + " ms");
    c.windowStart = now;
    c.windowReceived = c.received;
  }
  if (c.answered) {
    if (now - c.lastActivity > milliseconds(m_request.receiveTimeoutMs))
      return cut("nothing received for " + std::to_string(m_request.receiveTimeoutMs) + " ms");
    return false;
  }
  // Until connected, curl's connect time-out rules; then the server has the send and receive
  // limits for the first byte of its answer.
  curl_off_t connectUs = 0;
  curl_easy_getinfo(c.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
  if (connectUs <= 0) return false;
  const auto deadline = c.added + std::chrono::microseconds(connectUs) + milliseconds(m_request.sendTimeoutMs) +
                        milliseconds(m_request.receiveTimeoutMs);
  return now > deadline && cut("no answer");
}

}  // namespace zedade::download
