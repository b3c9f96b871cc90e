// The task's coordinator; its contract is in transfer.h. It runs past this folder's usual size
// because its decisions (first answer, parts, retries, start-over, failure, the end) share one
// state, which split over files would have to be handed around.
#include "platform/download/transfer.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/download/connection_setup.h"
#include "platform/download/connection_worker.h"
#include "platform/download/download_naming.h"
#include "platform/download/part_file.h"
#include "platform/download/part_plan.h"
#include "platform/download/recovery.h"
#include "platform/download/response_head.h"
#include "platform/download/task_state.h"
#include "platform/url.h"

namespace zedade::download {
namespace {

using std::chrono::milliseconds;

// How often the task's thread looks at the stop flag and the waiting retries.
constexpr int kPollMs = 20;
// A try that stored at least this much before it broke resets its part's tries: a long part
// over a connection that breaks now and then survives many breaks.
constexpr int64_t kFreshTriesBytes = 1024 * 1024;

enum class Decision { Go, AskWithoutRange, Stop };

class Transfer {
 public:
  explicit Transfer(Downloader::Shared& shared)
      : m_shared(shared),
        m_request(shared.request),
        m_http(url::SchemeOf(m_request.url).starts_with("http")),
        m_address(url::Encoded(m_request.url, url::Fragment::Keep)),
        m_worker(m_request, shared.stopping, shared.done, m_file, m_http) {}

  DownloadResult run();

 private:
  void addConnection(const Ask& ask);
  void addDueAsks();
  void handleNews();
  void judge(Connection& c);
  bool judgeProbe(Connection& probe);
  void finishConnection(Connection& c);
  void endConnections(bool reportEnds);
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
  PartFile m_file;
  ConnectionWorker m_worker;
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
  DownloadFailure m_failureKind = DownloadFailure::None;
  std::string m_failure;
  long m_status = 0;
};

std::string Describe(const Connection& c, CURLcode code) {
  return "connection " + std::to_string(c.index) + ": " + (c.error[0] ? c.error : curl_easy_strerror(code));
}

void Transfer::addConnection(const Ask& ask) {
  auto connection = std::make_unique<Connection>();
  Connection& c = *connection;
  c.index = m_nextIndex++;
  c.ask = ask;
  c.position = c.pushed = c.pushedBefore = ask.begin;
  c.added = c.lastActivity = c.windowStart = SteadyClock::now();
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
  if (!m_worker.open(c, setup)) {
    fail(DownloadFailure::Unreachable, "cannot start a connection");
    return;
  }
  ++m_active;
  c.live = true;
  m_connections.push_back(std::move(connection));
  emit(download_event::kConnectionStarted, c.index, ask.begin, ask.end >= 0 ? ask.end - 1 : -1);
  try {
    m_worker.start(c);
  } catch (const std::system_error&) {
    m_worker.retire(c);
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

void Transfer::judge(Connection& c) { m_worker.giveVerdict(c, c.ask.probe ? judgeProbe(c) : acceptPartAnswer(c)); }

bool Transfer::judgeProbe(Connection& probe) {
  const Decision decision = decide(probe);
  if (decision == Decision::AskWithoutRange) {
    m_askedWithoutRange = true;
    m_asks.push_back(Ask{true, false, 0, 0, -1, probe.ask.tries, SteadyClock::now()});
  }
  probe.settled = decision != Decision::Go;
  return decision == Decision::Go;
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
  const bool intoFolder = !save.empty() && (save.back() == '/' || save.back() == '\\');
  if (intoFolder && save.size() > 1) {
    std::error_code ignored;  // a folder that cannot be made shows when the file is created
    std::filesystem::create_directories(save.substr(0, save.size() - 1), ignored);
  }
  const std::string path = OutputPath(save, serverName, m_request.url);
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

void Transfer::finishConnection(Connection& c) {
  const CURLcode code = c.code;
  if (c.writeError != 0)
    fail(PartFile::IsLackOfSpace(c.writeError) ? DownloadFailure::NoSpace : DownloadFailure::Disk,
         PartFile::WriteFailure(c.writeError));
  // An answer without a body reaches no body callback: it is judged here.
  if (code == CURLE_OK && !c.checked && !c.settled && c.cutFor == DownloadFailure::None) {
    if (c.ask.probe && !m_decided) {
      judgeProbe(c);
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
  std::vector<Connection*> live;
  for (const auto& c : m_connections)
    if (c->live) live.push_back(c.get());
  m_worker.askToLeave(live);
  for (Connection* c : live) {
    m_worker.retire(*c);
    --m_active;
    if (reportEnds) emit(download_event::kConnectionEnded, c->index, c->position - c->ask.begin, 0);
  }
  m_connections.clear();
}

void Transfer::handleNews() {
  std::vector<Connection*> toJudge;
  std::vector<Connection*> ended;
  m_worker.takeNews(toJudge, ended);
  for (Connection* c : toJudge) judge(*c);
  for (Connection* c : ended) {
    c->thread.join();  // before its answer is read
    finishConnection(*c);
    m_worker.retire(*c);
  }
  // A server that drops every connection makes many: each goes as soon as it has ended.
  if (!ended.empty()) std::erase_if(m_connections, [](const auto& c) { return !c->live; });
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
  result.finalSync = m_file.syncTime();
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
  if (m_worker.wakeFd() < 0) {
    result.failure = DownloadFailure::Unreachable;
    result.error = "cannot start the transfer";
    return result;
  }
  {
    std::lock_guard lock(m_shared.mutex);
    m_shared.wakeFd = m_worker.wakeFd();
  }
  addConnection(Ask{true, m_http, 0, 0, -1, 1, SteadyClock::now()});
  while (m_failure.empty() && !stopping()) {
    // Wakes at least every kPollMs for the stop flag and the waiting retries.
    m_worker.waitForNews(kPollMs);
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
