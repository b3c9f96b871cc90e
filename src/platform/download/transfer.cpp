// The transfer: each connection moves its bytes on a thread of its own (its own curl multi
// handle), so that receiving and storing use every core; the task's thread decides: it judges
// each connection's first answer, resumes parts whose connection drops or stalls, and starts over
// once when the server's file changes or its ranges stop working. The event and log callbacks are
// only ever called from the task's thread.
#include <curl/curl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/download/connection_setup.h"
#include "platform/download/download_naming.h"
#include "platform/download/part_file.h"
#include "platform/download/part_plan.h"
#include "platform/download/recovery.h"
#include "platform/download/response_head.h"
#include "platform/download/task_state.h"
#include "platform/url.h"

namespace zedade::download {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPollMs = 20;
// Received bytes are gathered per connection and written in blocks of this size: a write per
// receive would double the system calls, which cost more than the copying.
constexpr size_t kWriteBlock = 512 * 1024;
// A try that stored at least this much before it broke resets its part's tries: a long part
// over a connection that breaks now and then survives many breaks.
constexpr int64_t kFreshTriesBytes = 1024 * 1024;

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
  class Transfer* transfer = nullptr;
  int index = 0;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;  // holds only `easy`, driven by `thread`
  std::thread thread;
  bool live = false;                // task's thread: its thread runs or its end is not yet handled
  std::atomic<bool> leave{false};   // the task's thread asks it to end (start over, task ending)
  Verdict verdict = Verdict::None;  // under Transfer::m_inboxMutex
  bool settled = false;             // its answer led to a decision of the task; no retry of its own
  Ask ask;
  int64_t position = 0;   // next byte to store
  std::string unwritten;  // received bytes just before position, not yet in the file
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

enum class Decision { Go, AskWithoutRange, Stop };

class Transfer {
 public:
  explicit Transfer(Downloader::Shared& shared)
      : m_shared(shared),
        m_request(shared.request),
        m_http(url::SchemeOf(m_request.url).starts_with("http")),
        m_address(url::Encoded(m_request.url, url::Fragment::Keep)) {}

  DownloadResult run();

  // On a connection's thread.
  size_t onBody(Connection& c, const char* data, size_t size);
  size_t onHeader(Connection& c, std::string_view line);

 private:
  // On a connection's thread.
  void drive(Connection& c);
  bool awaitVerdict(Connection& c);
  bool cutIfOverdue(Connection& c);
  bool flush(Connection& c);
  void post(Connection& c, std::vector<Connection*>& box);

  // On the task's thread.
  void addConnection(const Ask& ask);
  void addDueAsks();
  void waitForNews();
  void handleNews();
  void judge(Connection& c);
  void finishConnection(Connection& c);
  void endConnections(bool reportEnds);
  void retire(Connection& c);
  void retryOrGiveUp(Connection& c, DownloadFailure why, const std::string& reason);
  bool acceptPartAnswer(Connection& c);
  void askToStartOver(const std::string& reason);
  void startOver();
  Decision decide(Connection& probe);
  bool openFile(const std::string& serverName);
  void notePartPath(const std::string& path);
  void finish(DownloadResult& result);
  void fail(DownloadFailure why, std::string reason, long status = 0) {
    if (!m_failure.empty()) return;
    m_failureKind = why;
    m_failure = std::move(reason);
    m_status = status;
  }
  int emit(int type, int connection, int64_t value, int64_t value2) {
    int answer = 0;
    if (m_request.onEvent) {
      m_shared.callOut([&] { answer = m_request.onEvent(DownloadEvent{type, connection, value, value2}); });
    }
    return answer;
  }
  void log(const std::string& message) {
    if (m_request.onLog) m_shared.callOut([&] { m_request.onLog(message); });
  }
  bool stopping() const { return m_shared.stopping.load(std::memory_order_relaxed); }

  Downloader::Shared& m_shared;
  const DownloadRequest& m_request;
  const bool m_http;
  const std::string m_address;
  std::string m_partAddress;  // where the parts are fetched (the probe's address after redirects)
  int m_wake = -1;            // an eventfd: news from a connection, or the owner stopping the task
  // What the connections' threads hand to the task's thread.
  std::mutex m_inboxMutex;
  std::condition_variable m_verdictGiven;
  std::vector<Connection*> m_toJudge;                      // waiting in their body callback for a verdict
  std::vector<Connection*> m_ended;                        // their threads are done with them
  std::vector<std::unique_ptr<Connection>> m_connections;  // those not yet retired
  int m_nextIndex = 0;
  std::vector<Ask> m_asks;  // waiting for their time
  int m_active = 0;
  bool m_decided = false;
  bool m_ranges = false;  // the server serves byte ranges of a file of known size
  bool m_askedWithoutRange = false;
  bool m_startOverWanted = false;
  bool m_startedOver = false;
  bool m_sizeReported = false;
  std::optional<int64_t> m_size;
  Validators m_validators;  // of the first answer
  PartFile m_file;
  DownloadFailure m_failureKind = DownloadFailure::None;
  std::string m_failure;
  long m_status = 0;
};

size_t BodyCallback(char* data, size_t, size_t size, void* user) {
  auto& c = *static_cast<Connection*>(user);
  return c.transfer->onBody(c, data, size);
}

size_t HeaderCallback(char* data, size_t, size_t size, void* user) {
  auto& c = *static_cast<Connection*>(user);
  return c.transfer->onHeader(c, std::string_view(data, size));
}

std::string Describe(const Connection& c, CURLcode code) {
  return "connection " + std::to_string(c.index) + ": " + (c.error[0] ? c.error : curl_easy_strerror(code));
}

void Transfer::addConnection(const Ask& ask) {
  auto connection = std::make_unique<Connection>();
  Connection& c = *connection;
  c.transfer = this;
  c.index = m_nextIndex++;
  c.ask = ask;
  c.position = ask.begin;
  c.added = c.lastActivity = c.windowStart = SteadyClock::now();
  c.easy = curl_easy_init();
  if (!c.easy) {
    fail(DownloadFailure::Unreachable, "out of connection handles");
    return;
  }
  ConnectionSetup setup;
  if (ask.probe) {
    setup.address = m_address;
    if (m_http && ask.askRange) {
      setup.range = ByteRange{0, 0};
      setup.openEnded = true;
    }
  } else {
    setup.address = m_partAddress;
    setup.range = ByteRange{ask.begin, ask.end};
  }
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
    fail(DownloadFailure::Unreachable, "cannot start a connection");
    return;
  }
  ++m_active;
  c.live = true;
  m_connections.push_back(std::move(connection));
  emit(download_event::kConnectionStarted, c.index, ask.begin, ask.end >= 0 ? ask.end - 1 : -1);
  try {
    c.thread = std::thread([this, &c] { drive(c); });
  } catch (const std::system_error&) {
    curl_multi_remove_handle(c.multi, c.easy);
    retire(c);
    --m_active;
    emit(download_event::kConnectionEnded, c.index, 0, 0);
    fail(DownloadFailure::Unreachable, "cannot start a thread for a connection");
  }
}

void Transfer::addDueAsks() {
  const auto now = SteadyClock::now();
  std::vector<Ask> due;
  std::erase_if(m_asks, [&](const Ask& ask) {
    if (ask.due > now) return false;
    due.push_back(ask);
    return true;
  });
  for (const Ask& ask : due) {
    if (!m_failure.empty()) return;
    addConnection(ask);
  }
}

size_t Transfer::onHeader(Connection& c, std::string_view line) {
  if (stopping() || c.leave.load(std::memory_order_relaxed)) return 0;
  c.answered = true;
  c.received += static_cast<int64_t>(line.size());
  if (m_http) c.head.addLine(line);
  return line.size();
}

size_t Transfer::onBody(Connection& c, const char* data, size_t size) {
  if (stopping() || c.leave.load(std::memory_order_relaxed)) return 0;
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
  } else if (take > 0) {
    if (c.unwritten.capacity() < kWriteBlock) c.unwritten.reserve(kWriteBlock);
    c.unwritten.append(data, take);
  }
  c.position += static_cast<int64_t>(take);
  m_shared.done.fetch_add(static_cast<int64_t>(take), std::memory_order_relaxed);
  if (take < size) c.whole = true;  // the rest belongs to another connection
  return take;
}

// The first bytes of an answer wait for the task's thread, which takes the file's size and name
// from the first connection's answer and checks every later one against it.
bool Transfer::awaitVerdict(Connection& c) {
  {
    std::lock_guard lock(m_inboxMutex);
    c.verdict = Verdict::Pending;
  }
  post(c, m_toJudge);
  std::unique_lock lock(m_inboxMutex);
  while (c.verdict == Verdict::Pending) {
    if (stopping() || c.leave.load(std::memory_order_relaxed)) return false;
    m_verdictGiven.wait_for(lock, milliseconds(kPollMs));
  }
  return c.verdict == Verdict::Go;
}

void Transfer::judge(Connection& c) {
  bool go = false;
  if (c.ask.probe) {
    const Decision decision = decide(c);
    if (decision == Decision::AskWithoutRange) {
      m_askedWithoutRange = true;
      m_asks.push_back(Ask{true, false, 0, 0, -1, c.ask.tries, SteadyClock::now()});
    }
    go = decision == Decision::Go;
    c.settled = !go;
  } else {
    go = acceptPartAnswer(c);
  }
  {
    std::lock_guard lock(m_inboxMutex);
    c.verdict = go ? Verdict::Go : Verdict::Stop;
  }
  m_verdictGiven.notify_all();
}

void Transfer::post(Connection& c, std::vector<Connection*>& box) {
  {
    std::lock_guard lock(m_inboxMutex);
    box.push_back(&c);
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

bool Transfer::acceptPartAnswer(Connection& c) {
  c.settled = true;
  switch (CheckPartAnswer(c.head, c.ask.begin, m_validators)) {
    case PartAnswer::Fits: c.settled = false; return true;
    case PartAnswer::RangeIgnored:
      askToStartOver("connection " + std::to_string(c.index) + ": the server no longer serves the range asked");
      return false;
    case PartAnswer::FileChanged:
      askToStartOver("connection " + std::to_string(c.index) + ": the file changed on the server");
      return false;
    case PartAnswer::Refused:
      fail(DownloadFailure::ServerStatus, "the server answered " + std::to_string(c.head.status), c.head.status);
      return false;
  }
  return false;
}

void Transfer::askToStartOver(const std::string& reason) {
  if (m_startedOver) {
    fail(DownloadFailure::ServerChanged, reason + ", after starting over");
    return;
  }
  log(reason + "; starting over on one connection");
  m_startOverWanted = true;
}

void Transfer::startOver() {
  m_startOverWanted = false;
  m_startedOver = true;
  endConnections(true);
  m_asks.clear();
  m_decided = false;
  m_ranges = false;
  // Every byte comes again: none is counted twice.
  m_shared.done.store(0);
  if (m_file.isOpen() && !m_file.restart()) {
    fail(DownloadFailure::Disk, m_file.error());
    return;
  }
  addConnection(Ask{true, m_http, 0, 0, -1, 1, SteadyClock::now()});
}

Decision Transfer::decide(Connection& probe) {
  bool ranges = false;
  std::string serverName;
  if (m_http) {
    const ResponseHead& head = probe.head;
    if (head.status == 416 && probe.ask.askRange && !m_askedWithoutRange) return Decision::AskWithoutRange;
    if (head.status != 200 && head.status != 206) {
      fail(DownloadFailure::ServerStatus, "the server answered " + std::to_string(head.status), head.status);
      return Decision::Stop;
    }
    if (head.status == 206 && head.contentRange && head.contentRange->first != 0) {
      fail(DownloadFailure::ServerChanged, "the server answered another range than asked");
      return Decision::Stop;
    }
    const std::optional<int64_t> size = head.fileSize();
    if (m_startedOver && m_size && size && *size != *m_size) log("the file's size is now " + std::to_string(*size));
    m_size = size;
    ranges = head.status == 206 && head.contentRange && size.has_value();
    m_validators = head.validators();
    if (!head.disposition.empty()) serverName = FileNameFromContentDisposition(head.disposition);
    char* effective = nullptr;
    curl_easy_getinfo(probe.easy, CURLINFO_EFFECTIVE_URL, &effective);
    m_partAddress = effective ? effective : m_address;
  } else {
    curl_off_t length = -1;
    curl_easy_getinfo(probe.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_size = length >= 0 ? std::optional<int64_t>(length) : std::nullopt;
    m_validators = Validators{m_size.value_or(-1), {}, {}};
  }
  if (m_size && !m_sizeReported) {
    m_sizeReported = true;
    emit(download_event::kSizeKnown, -1, *m_size, 0);
  }
  if (!m_file.isOpen() && !openFile(serverName)) return Decision::Stop;
  if (m_size && !m_file.reserve(*m_size)) {
    fail(m_file.outOfSpace() ? DownloadFailure::NoSpace : DownloadFailure::Disk, m_file.error());
    return Decision::Stop;
  }

  const int connections = m_startedOver ? 1 : m_request.connections;
  const std::vector<ByteRange> parts = ranges ? PlanParts(*m_size, connections, m_request.minPartBytes)
                                              : std::vector<ByteRange>{{0, m_size.value_or(0)}};
  probe.ask.end = m_size ? parts[0].end : -1;
  for (size_t i = 1; i < parts.size(); ++i)
    m_asks.push_back(Ask{false, true, parts[i].begin, parts[i].begin, parts[i].end, 1, SteadyClock::now()});
  m_decided = true;
  m_ranges = ranges;
  probe.lastActivity = probe.windowStart = SteadyClock::now();  // the callbacks above may have taken their time
  probe.windowReceived = probe.received;
  log("size " + (m_size ? std::to_string(*m_size) : std::string("unknown")) + ", " + std::to_string(parts.size()) +
      " connection(s), saving to " + m_file.partPath());
  return Decision::Go;
}

bool Transfer::openFile(const std::string& serverName) {
  const std::string& save = m_request.savePath;
  std::string path;
  if (save.empty() || save.back() == '/' || save.back() == '\\') {
    std::string name = serverName.empty() ? FileNameFromAddress(m_request.url) : serverName;
    if (name.empty()) name = "download";
    std::string folder = save.empty() ? std::string() : save.substr(0, save.size() - 1);
    if (!folder.empty()) {
      std::error_code ignored;  // a folder that cannot be made shows when the file is created
      std::filesystem::create_directories(folder, ignored);
    }
    if (!folder.empty() || save == "/") folder += '/';
    path = folder + name;
  } else {
    path = save;
  }
  bool replace = false;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (!error && std::filesystem::exists(status)) {
    const int64_t existingSize =
        std::filesystem::is_regular_file(status) ? static_cast<int64_t>(std::filesystem::file_size(path, error)) : 0;
    const int answer = emit(download_event::kFileExists, -1, existingSize, 0);
    if (stopping()) return false;
    replace = answer != 0;
  }
  if (!m_file.create(path, replace)) {
    fail(DownloadFailure::Disk, m_file.error());
    return false;
  }
  notePartPath(m_file.partPath());
  return true;
}

void Transfer::notePartPath(const std::string& path) {
  std::lock_guard lock(m_shared.mutex);
  m_shared.partPath = path;
}

bool Transfer::flush(Connection& c) {
  if (c.unwritten.empty() || c.writeError != 0) return c.writeError == 0;
  const int64_t offset = c.position - static_cast<int64_t>(c.unwritten.size());
  c.writeError = WriteFully(m_file.fd(), c.unwritten.data(), c.unwritten.size(), offset);
  c.unwritten.clear();
  return c.writeError == 0;
}

// The connection's thread: drives its transfer until it ends, is cut off for its time-outs, or is
// asked to leave, stores what it holds, and hands the connection back to the task's thread.
void Transfer::drive(Connection& c) {
  ::pthread_setname_np(::pthread_self(), kConnectionThreadName);
  for (;;) {
    if (stopping() || c.leave.load(std::memory_order_relaxed)) break;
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

void Transfer::finishConnection(Connection& c) {
  const CURLcode code = c.code;
  if (c.writeError != 0)
    fail(PartFile::IsLackOfSpace(c.writeError) ? DownloadFailure::NoSpace : DownloadFailure::Disk,
         PartFile::WriteFailure(c.writeError));
  // An answer without a body reaches no body callback: it is judged here.
  if (code == CURLE_OK && !c.checked && !c.settled && c.cutFor == DownloadFailure::None) {
    if (c.ask.probe && !m_decided) {
      const Decision decision = decide(c);
      if (decision == Decision::AskWithoutRange) {
        m_askedWithoutRange = true;
        m_asks.push_back(Ask{true, false, 0, 0, -1, c.ask.tries, SteadyClock::now()});
      }
      c.settled = decision != Decision::Go;
    } else if (!c.ask.probe) {
      c.checked = acceptPartAnswer(c);
    }
  }
  bool whole = false;
  DownloadFailure why = DownloadFailure::None;
  std::string reason;
  if (c.settled || !m_failure.empty() || m_startOverWanted) {
    // Its answer decided for the task, or the task is failing or starting over anyway.
  } else if (c.whole || (c.ask.end >= 0 && c.position == c.ask.end)) {
    whole = true;  // its part is stored, whatever became of the rest of the answer
  } else if (c.cutFor != DownloadFailure::None) {
    why = c.cutFor;
    reason = c.cutReason;
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_TOO_MANY_REDIRECTS) {
    // Only a redirect gets here (the address's own scheme was checked at the start): asking again
    // would be led the same way.
    fail(code == CURLE_TOO_MANY_REDIRECTS ? DownloadFailure::TooManyRedirects : DownloadFailure::RedirectRefused,
         Describe(c, code));
  } else if (code != CURLE_OK) {
    const bool noConnection =
        code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY;
    why = noConnection                       ? DownloadFailure::Unreachable
          : code == CURLE_OPERATION_TIMEDOUT ? DownloadFailure::Stalled
                                             : DownloadFailure::Dropped;
    reason = Describe(c, code);
  } else if (c.ask.end >= 0 && c.position != c.ask.end) {
    why = DownloadFailure::Dropped;
    reason = "connection " + std::to_string(c.index) + " ended at byte " + std::to_string(c.position) + " of " +
             std::to_string(c.ask.end);
  } else {
    whole = true;
  }
  --m_active;
  emit(download_event::kConnectionEnded, c.index, c.position - c.ask.begin, whole ? 1 : 0);
  if (why != DownloadFailure::None) retryOrGiveUp(c, why, reason);
}

// Asks every running connection to leave and waits for their threads; `reportEnds` sends their
// end events (at a start over; the task's own end sends none).
void Transfer::endConnections(bool reportEnds) {
  {
    std::lock_guard lock(m_inboxMutex);
    for (const auto& c : m_connections)
      if (c->live) c->leave = true;
    m_toJudge.clear();
    m_ended.clear();
  }
  m_verdictGiven.notify_all();
  for (const auto& c : m_connections) {
    if (!c->live) continue;
    curl_multi_wakeup(c->multi);
    retire(*c);
    --m_active;
    if (reportEnds) emit(download_event::kConnectionEnded, c->index, c->position - c->ask.begin, 0);
  }
  {
    std::lock_guard lock(m_inboxMutex);  // what they handed over while leaving
    m_toJudge.clear();
    m_ended.clear();
  }
  m_connections.clear();
}

// Waits until a connection has news or the owner stops the task, at most kPollMs.
void Transfer::waitForNews() {
  pollfd wake{m_wake, POLLIN, 0};
  if (::poll(&wake, 1, kPollMs) > 0) {
    uint64_t ignored = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &ignored, sizeof ignored);
  }
}

void Transfer::handleNews() {
  std::vector<Connection*> toJudge;
  std::vector<Connection*> ended;
  {
    std::lock_guard lock(m_inboxMutex);
    toJudge.swap(m_toJudge);
    ended.swap(m_ended);
  }
  for (Connection* c : toJudge) judge(*c);
  for (Connection* c : ended) {
    c->thread.join();  // before its answer is read
    finishConnection(*c);
    retire(*c);
  }
  // A server that drops every connection makes many: each goes as soon as it has ended.
  if (!ended.empty()) std::erase_if(m_connections, [](const auto& c) { return !c->live; });
}

// Waits for the connection's thread, if any, and frees its handles and its buffer; its easy handle
// has left its multi handle already. The connection itself goes with the next clean-up of the list.
void Transfer::retire(Connection& c) {
  if (c.thread.joinable()) c.thread.join();
  c.live = false;
  std::string().swap(c.unwritten);
  curl_multi_cleanup(c.multi);
  curl_easy_cleanup(c.easy);
  c.multi = nullptr;
  c.easy = nullptr;
}

void Transfer::retryOrGiveUp(Connection& c, DownloadFailure why, const std::string& reason) {
  const BrokenTry broken{m_decided, m_ranges, m_startedOver, c.ask.tries, c.position - c.ask.begin};
  const RecoveryStep step =
      RecoverFrom(broken, RecoveryRules{m_request.maxTries, m_request.retryPauseMs, kFreshTriesBytes});
  switch (step.what) {
    case Recovery::GiveUp:
      // Tries run out where the part could be asked again; otherwise starting over did not help.
      fail(why, !m_decided || m_ranges ? reason + " (after " + std::to_string(c.ask.tries) + " tries)" : reason);
      return;
    case Recovery::StartOver: askToStartOver(reason); return;
    case Recovery::AskAgain: break;
  }
  Ask again = c.ask;
  again.tries = step.tries;
  if (m_decided) {
    again.probe = false;  // the rest of its part, from the first byte not stored
    again.begin = c.position;
  }
  again.due = SteadyClock::now() + milliseconds(step.pauseMs);
  log(reason + "; trying again from byte " + std::to_string(again.begin));
  m_asks.push_back(again);
}

// On the connection's thread: the low-speed rule, the silence limit, and the time the server has
// for the first byte of its answer. True when the connection is to be cut off.
bool Transfer::cutIfOverdue(Connection& c) {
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

void Transfer::finish(DownloadResult& result) {
  result.bytes = m_shared.done.load();
  result.size = m_size.value_or(-1);
  // The partial file goes on every way out but a commit.
  struct Forget {
    Transfer& transfer;
    ~Forget() { transfer.notePartPath({}); }
  } forget{*this};
  if (stopping()) {
    result.failure = DownloadFailure::Stopped;
    result.error = "stopped";
    m_file.abandon();  // nothing would resume it, and it may hold the whole file's size
    return;
  }
  if (m_failure.empty() && m_size && result.bytes != *m_size)
    fail(DownloadFailure::Dropped, "got " + std::to_string(result.bytes) + " of " + std::to_string(*m_size) + " bytes");
  if (m_failure.empty() && !m_file.isOpen()) fail(DownloadFailure::Disk, "no file was written");
  if (m_failure.empty() && m_request.verify) {
    std::string refusal;
    const int fd = m_file.fd();
    if (!m_shared.callOut([&] { refusal = m_request.verify(fd); })) {
      result.failure = DownloadFailure::Stopped;
      result.error = "stopped";
      m_file.abandon();
      return;
    }
    if (!refusal.empty()) fail(DownloadFailure::NotVerified, refusal);
  }
  if (m_failure.empty() && !m_file.commit())
    fail(m_file.outOfSpace() ? DownloadFailure::NoSpace : DownloadFailure::Disk, m_file.error());
  if (!m_failure.empty()) {
    result.failure = m_failureKind;
    result.status = m_status;
    result.error = m_failure;
    m_file.abandon();
    return;
  }
  result.complete = true;
  result.path = m_file.finalPath();
}

DownloadResult Transfer::run() {
  DownloadResult result;
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) {
    result.failure = DownloadFailure::Unreachable;
    result.error = "cannot start the transfer";
    return result;
  }
  {
    std::lock_guard lock(m_shared.mutex);
    m_shared.wakeFd = m_wake;
  }
  addConnection(Ask{true, m_http, 0, 0, -1, 1, SteadyClock::now()});
  while (m_failure.empty() && !stopping()) {
    // Wakes at least every kPollMs for the stop flag and the waiting retries.
    waitForNews();
    handleNews();
    if (!m_failure.empty() || stopping()) break;
    if (m_startOverWanted) startOver();
    addDueAsks();
    if (m_active == 0 && m_asks.empty()) break;
  }
  {
    std::lock_guard lock(m_shared.mutex);
    m_shared.wakeFd = -1;
  }
  endConnections(false);  // each stores what it holds: what came is good, also when the task stops
  ::close(m_wake);
  finish(result);
  log(result.complete ? "saved " + result.path : "not complete: " + result.error);
  return result;
}

}  // namespace

void RunTask(const std::shared_ptr<Downloader::Shared>& shared) {
  ::pthread_setname_np(::pthread_self(), kTaskThreadName);
  DownloadResult result = Transfer(*shared).run();
  bool report = false;
  {
    std::lock_guard lock(shared->mutex);
    shared->result = result;
    shared->connectionsEnded = true;
    report = !shared->stopRequested && shared->request.onEvent;
    shared->inCallback = report;
    shared->finished = !report;
  }
  if (!report) return;
  shared->request.onEvent(DownloadEvent{download_event::kTaskEnded, -1, result.bytes, result.complete ? 1 : 0});
  std::lock_guard lock(shared->mutex);
  shared->inCallback = false;
  shared->finished = true;
}

}  // namespace zedade::download
