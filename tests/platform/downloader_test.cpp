#include "platform/download/downloader.h"
#include "platform/download/task_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_memory.h"
#include "raw_server.h"

namespace zedade {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RawServer;
using testing::SendAll;

std::string Bytes(size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Everything an open file holds, read from its first byte.
std::string ReadThrough(int fd) {
  std::string bytes;
  char block[65536];
  ssize_t got = 0;
  while ((got = ::pread(fd, block, sizeof block, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(block, static_cast<size_t>(got));
  return bytes;
}

// Threads of this process that belong to a download task (its own and its connections').
int DownloaderThreadCount() {
  int count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name == download::kTaskThreadName || name == download::kConnectionThreadName;
  }
  return count;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zedade-download-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }
  std::string folder() const { return m_path.string() + "/"; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_path)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path m_path;
};

// The task's events as they came, with a wait for the last one.
class Events {
 public:
  std::function<int(const DownloadEvent&)> handler(int fileExistsAnswer = 0) {
    return [this, fileExistsAnswer](const DownloadEvent& event) {
      // Told under the lock: once a waiter sees the last event, this object is no longer touched
      // (the Downloader may be gone while this callback returns).
      std::lock_guard lock(m_mutex);
      m_events.push_back(event);
      m_changed.notify_all();
      return event.type == download_event::kFileExists ? fileExistsAnswer : 0;
    };
  }
  bool waitForEnd(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit,
                              [&] { return !m_events.empty() && m_events.back().type == download_event::kTaskEnded; });
  }
  std::vector<DownloadEvent> ofType(int type) const {
    std::lock_guard lock(m_mutex);
    std::vector<DownloadEvent> found;
    for (const DownloadEvent& e : m_events) {
      if (e.type == type) found.push_back(e);
    }
    return found;
  }
  std::vector<DownloadEvent> all() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<DownloadEvent> m_events;
};

// A file site on a server of our own, which answers the Range of a request itself (one range, as
// the downloader asks), so that these tests test the downloader and not what an HTTP library
// version makes of a range; besides the files, routes that misbehave on purpose.
class FileSite {
 public:
  explicit FileSite(std::map<std::string, std::string> files)
      : m_files(std::move(files)), m_server([this](int fd, const std::string& head) { answer(fd, head); }) {}

  // Releases the held answers; the server then waits for every connection as it goes.
  ~FileSite() { release(); }

  std::string url(const std::string& path) const { return m_server.url(path); }

  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_releasedChanged.notify_all();
  }

  struct Logged {
    std::string path;
    std::string range;
    std::string referer;
  };
  std::vector<Logged> log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
  }

 private:
  // The bytes [first, end) of a file that an answer carries; partial for a 206 answer.
  struct Span {
    size_t first = 0;
    size_t end = 0;
    bool partial = false;
  };

  // What "bytes=first-" or "bytes=first-last" asks of a file of `size` bytes; nothing when it
  // starts past the end. No Range, or one that cannot be read, gets the whole file, and so does
  // an empty file (a server may refuse its range instead: CopesWithServersThatDoNotServeRanges).
  static std::optional<Span> SpanFor(const std::string& range, size_t size) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    int consumed = 0;
    if (range.empty() || size == 0 || std::sscanf(range.c_str(), "bytes=%llu-%n", &first, &consumed) != 1)
      return Span{0, size, false};
    if (first >= size) return std::nullopt;
    if (consumed == 0 || range[static_cast<size_t>(consumed)] == '\0' ||
        std::sscanf(range.c_str() + consumed, "%llu", &last) != 1 || last >= size)
      last = size - 1;
    return Span{static_cast<size_t>(first), static_cast<size_t>(last) + 1, true};
  }

  static std::string HeadFor(const Span& span, size_t size, const std::string& extra = "") {
    std::string head = span.partial ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                          std::to_string(span.first) + "-" + std::to_string(span.end - 1) + "/" +
                                          std::to_string(size) + "\r\n"
                                    : "HTTP/1.1 200 OK\r\n";
    return head + "Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(span.end - span.first) + "\r\n" + extra + "Connection: close\r\n\r\n";
  }

  // The value of a header of the request head, by its name in any case.
  static std::string HeaderOf(const std::string& head, std::string_view name) {
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
      const size_t end = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, end - at - 2);
      at = end;
      const size_t colon = line.find(':');
      if (colon != name.size() || !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        continue;
      const size_t value = line.find_first_not_of(' ', colon + 1);
      return value == std::string::npos ? "" : line.substr(value, line.find_last_not_of(' ') + 1 - value);
    }
    return "";
  }

  // The request line's path without its query, percent-decoded.
  static std::string PathOf(const std::string& head) {
    const size_t begin = head.find(' ') + 1;
    const std::string target = head.substr(begin, head.find_first_of(" ?", begin) - begin);
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] == '%' && i + 2 < target.size()) {
        path += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += target[i];
      }
    }
    return path;
  }

  void answer(int fd, const std::string& head) {
    const std::string path = PathOf(head);
    const std::string range = HeaderOf(head, "Range");
    {
      std::lock_guard lock(m_mutex);
      m_log.push_back({path, range, HeaderOf(head, "Referer")});
    }
    if (path == "/silent") {  // says nothing at all until released
      waitForRelease();
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlate");
      return;
    }
    const size_t slash = path.find('/', 1);
    const std::string route = path.substr(0, slash);
    static const std::set<std::string> kRoutes = {"/files", "/named", "/chunked", "/drop", "/stall", "/gated"};
    const auto found = route == "/named"               ? m_files.begin()
                       : slash == std::string::npos ? m_files.end()
                                                    : m_files.find(path.substr(slash + 1));
    if (!kRoutes.count(route) || found == m_files.end()) {
      SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmissing");
      return;
    }
    const std::string& body = found->second;
    const std::string_view bytes(body);
    if (route == "/chunked") {  // no size, so no range either
      SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
      for (size_t at = 0; at < body.size(); at += 64 * 1024) {
        const std::string_view chunk = bytes.substr(at, 64 * 1024);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        SendAll(fd, size);
        SendAll(fd, chunk);
        SendAll(fd, "\r\n");
      }
      SendAll(fd, "0\r\n\r\n");
      return;
    }
    const std::optional<Span> span = SpanFor(range, body.size());
    if (!span) {
      SendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(body.size()) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    const std::string_view asked = bytes.substr(span->first, span->end - span->first);
    if (route == "/files") {
      SendAll(fd, HeadFor(*span, body.size()) + std::string(asked));
    } else if (route == "/named") {
      SendAll(fd, HeadFor(*span, body.size(), "Content-Disposition: attachment; filename=\"setup 2.exe\"\r\n") +
                      std::string(asked));
    } else if (route == "/drop") {  // the first half of what is asked, then the connection drops
      SendAll(fd, HeadFor(*span, body.size()));
      SendAll(fd, asked.substr(0, asked.size() / 2));
    } else if (route == "/stall") {  // 1000 bytes, then silence until released
      SendAll(fd, HeadFor(*span, body.size()));
      SendAll(fd, asked.substr(0, 1000));
      waitForRelease();
    } else if (route == "/gated") {  // up to the file's first half, the rest once released
      SendAll(fd, HeadFor(*span, body.size()));
      const size_t half = std::clamp(body.size() / 2, span->first, span->end) - span->first;
      SendAll(fd, asked.substr(0, half));
      waitForRelease();
      SendAll(fd, asked.substr(half));
    }
  }

  void waitForRelease() {
    std::unique_lock lock(m_mutex);
    m_releasedChanged.wait_for(lock, 20s, [&] { return m_released; });
  }

  std::map<std::string, std::string> m_files;
  mutable std::mutex m_mutex;
  std::condition_variable m_releasedChanged;
  bool m_released = false;
  std::vector<Logged> m_log;
  RawServer m_server;  // last: its connections use the members above, and it waits for them as it goes
};

DownloadRequest RequestFor(const std::string& url, const std::string& savePath, Events& events) {
  DownloadRequest request;
  request.url = url;
  request.savePath = savePath;
  request.connections = 3;
  request.connectTimeoutMs = 2000;
  request.sendTimeoutMs = 2000;
  request.receiveTimeoutMs = 2000;
  request.retryPauseMs = 10;
  request.onEvent = events.handler();
  return request;
}

TEST(DownloaderTest, StoresEverySizeByteForByteOverItsConnections) {
  struct Case {
    const char* name;
    size_t size;
    int64_t minPartBytes;
    int connections;  // expected
  };
  const Case cases[] = {
      {"Empty", 0, 1, 1},
      {"OneByte", 1, 1, 1},
      {"TwoBytesTwoParts", 2, 1, 2},
      {"ThreeBytesThreeParts", 3, 1, 3},
      {"UnevenHundredsOfKilobytes", 300 * 1024 + 7, 1, 3},
      {"SmallFileStaysOnOneConnection", 300 * 1024 + 7, 256 * 1024, 1},
      {"SeveralMegabytes", 5 * 1024 * 1024 + 2, 256 * 1024, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Bytes(c.size);
    FileSite site({{"f.bin", data}});
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(site.url("/files/f.bin"), dir.folder(), events);
    request.minPartBytes = c.minPartBytes;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());

    EXPECT_EQ(dir.names(), std::vector<std::string>{"f.bin"});
    EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
    ASSERT_EQ(events.ofType(download_event::kSizeKnown).size(), 1u);
    EXPECT_EQ(events.ofType(download_event::kSizeKnown)[0].value, static_cast<int64_t>(c.size));
    const DownloadEvent end = events.all().back();
    EXPECT_EQ(end.value, static_cast<int64_t>(c.size));
    EXPECT_EQ(end.value2, 1);
    EXPECT_EQ(downloader.doneLength(), static_cast<int64_t>(c.size));
    EXPECT_EQ(static_cast<int>(events.ofType(download_event::kConnectionStarted).size()), c.connections);
    // The parts went out as byte ranges that together cover the file once.
    std::vector<std::string> ranges;
    for (const auto& entry : site.log()) ranges.push_back(entry.range);
    std::sort(ranges.begin(), ranges.end());
    if (c.connections == 3 && c.size > 3) {
      const int64_t third = static_cast<int64_t>(c.size) / 3;
      EXPECT_EQ(ranges, (std::vector<std::string>{
                            "bytes=0-", "bytes=" + std::to_string(third + 1) + "-" + std::to_string(2 * third),
                            "bytes=" + std::to_string(2 * third + 1) + "-" + std::to_string(c.size - 1)}))
          << "sizes here leave a remainder of 1 for the first part";
    } else {
      EXPECT_EQ(static_cast<int>(ranges.size()), c.size == 0 ? 1 : c.connections);
    }
    EXPECT_TRUE(WaitFor([&] { return !downloader.running(); }));
  }
}

TEST(DownloaderTest, WithoutSizeOneConnectionAndNoSizeEvent) {
  const std::string data = Bytes(200 * 1024 + 3);
  FileSite site({{"f.bin", data}});
  TempDir dir;
  Events events;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(RequestFor(site.url("/chunked/f.bin"), dir.folder(), events)));
  ASSERT_TRUE(events.waitForEnd());
  EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
  EXPECT_TRUE(events.ofType(download_event::kSizeKnown).empty());
  EXPECT_EQ(events.ofType(download_event::kConnectionStarted).size(), 1u);
  EXPECT_EQ(events.all().back().value2, 1);
}

// Servers that answer a Range with the whole file, or refuse the range of an empty file.
TEST(DownloaderTest, CopesWithServersThatDoNotServeRanges) {
  struct Case {
    const char* name;
    std::string data;
    const char* statusForRange;
  };
  const Case cases[] = {
      {"IgnoresRange", Bytes(700 * 1024), "200 OK"},
      {"RefusesRangeOfEmptyFile", "", "416 Range Not Satisfiable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](int fd, const std::string& request) {
      const bool ranged = request.find("Range:") != std::string::npos;
      const std::string status = ranged ? c.statusForRange : "200 OK";
      SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(c.data.size()) +
                      "\r\nConnection: close\r\n\r\n" + c.data);
    });
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(server.url("/f.bin"), dir.folder(), events);
    request.minPartBytes = 1;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == c.data);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"f.bin"});
    ASSERT_EQ(events.ofType(download_event::kSizeKnown).size(), 1u);
    EXPECT_EQ(events.ofType(download_event::kSizeKnown)[0].value, static_cast<int64_t>(c.data.size()));
    EXPECT_EQ(events.all().back().value2, 1);
  }
}

// A broken download ends with kTaskEnded, is never found under the file's name, and leaves no
// partial file (nothing would resume it).
TEST(DownloaderTest, BrokenDownloadsEndWithoutTheFinalName) {
  struct Case {
    const char* name;
    const char* path;
    int receiveTimeoutMs;
    const char* reason;  // part of the result's error
    DownloadFailure failure;
  };
  const Case cases[] = {
      {"ConnectionDropped", "/drop/f.bin", 2000, "(after 2 tries)", DownloadFailure::Dropped},
      {"StallsMidway", "/stall/f.bin", 300, "nothing received", DownloadFailure::Stalled},
      {"NeverAnswers", "/silent", 300, "no answer", DownloadFailure::Stalled},
      {"NotFound", "/files/none.bin", 2000, "404", DownloadFailure::ServerStatus},
      {"ConnectionRefused", "", 2000, "(after 2 tries)", DownloadFailure::Unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSite site({{"f.bin", Bytes(600 * 1024)}});
    TempDir dir;
    Events events;
    // Port 1 on loopback: nothing listens there.
    const std::string url = *c.path ? site.url(c.path) : "http://127.0.0.1:1/f.bin";
    DownloadRequest request = RequestFor(url, (dir.path() / "f.bin").string(), events);
    request.receiveTimeoutMs = c.receiveTimeoutMs;
    request.sendTimeoutMs = 100;
    request.maxTries = 2;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_EQ(events.ofType(download_event::kTaskEnded).size(), 1u);
    EXPECT_EQ(events.all().back().value2, 0);
    EXPECT_TRUE(dir.names().empty()) << ::testing::PrintToString(dir.names());
    const auto result = downloader.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->complete);
    EXPECT_TRUE(result->path.empty());
    EXPECT_EQ(result->failure, c.failure) << result->error;
    EXPECT_NE(result->error.find(c.reason), std::string::npos) << result->error;
    if (c.failure == DownloadFailure::ServerStatus) {
      EXPECT_EQ(result->status, 404);
    }
    EXPECT_EQ(events.all().back().value, downloader.doneLength());
    site.release();
  }
}

TEST(DownloaderTest, ExistingFileIsLeftAloneUnlessReplacingIsAnswered) {
  struct Case {
    const char* name;
    int answer;
    std::vector<std::string> names;
    const char* newFile;
  };
  const Case cases[] = {
      {"AnotherName", 0, {"f (1).bin", "f.bin"}, "f (1).bin"},
      {"Replaced", 1, {"f.bin"}, "f.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Bytes(300 * 1024);
    FileSite site({{"f.bin", data}});
    TempDir dir;
    WriteFile(dir.path() / "f.bin", "old");
    Events events;
    DownloadRequest request = RequestFor(site.url("/files/f.bin"), dir.folder(), events);
    request.onEvent = events.handler(c.answer);
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    const auto exists = events.ofType(download_event::kFileExists);
    ASSERT_EQ(exists.size(), 1u);
    EXPECT_EQ(exists[0].value, 3);
    EXPECT_EQ(dir.names(), c.names);
    EXPECT_TRUE(ReadFile(dir.path() / c.newFile) == data);
    if (c.answer == 0) {
      EXPECT_EQ(ReadFile(dir.path() / "f.bin"), "old");
    }
    EXPECT_EQ(downloader.result()->path, (dir.path() / c.newFile).string());
  }
}

TEST(DownloaderTest, NamesTheFileAfterTheServerTheAddressOrTheGivenPath) {
  struct Case {
    const char* name;
    const char* path;
    std::string savePath;  // relative to the folder; "" for the folder itself
    const char* expected;  // relative to the folder
  };
  const Case cases[] = {
      {"ContentDisposition", "/named", "", "setup 2.exe"},
      {"LastSegmentPercentDecoded", "/files/Rizavud1.1%E7%89%88.exe?v=2", "", "Rizavud1.1版.exe"},
      {"NonAsciiAddressGoesOutEncoded", "/files/Rizavud1.1版.exe", "", "Rizavud1.1版.exe"},
      {"FolderEndingInBackslash", "/files/Rizavud1.1版.exe", "\\", "Rizavud1.1版.exe"},
      {"MissingFolderIsMade", "/files/Rizavud1.1版.exe", "Desktop/", "Desktop/Rizavud1.1版.exe"},
      {"FullPath", "/named", "given.bin", "given.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Bytes(1000);
    FileSite site({{"Rizavud1.1版.exe", data}});
    TempDir dir;
    Events events;
    const std::string savePath = c.savePath == "\\" ? dir.path().string() + "\\" : dir.folder() + c.savePath;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(RequestFor(site.url(c.path), savePath, events)));
    ASSERT_TRUE(events.waitForEnd());
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir.path()).string());
    }
    EXPECT_EQ(files, std::vector<std::string>{c.expected});
    EXPECT_TRUE(ReadFile(dir.path() / c.expected) == data);
  }
}

TEST(DownloaderTest, SendsTheRefererAndUsesOnlyTheGivenProxy) {
  const std::string data = Bytes(100);
  FileSite site({{"f.bin", data}});
  struct Case {
    const char* name;
    std::optional<std::string> referer;
    std::string expected;
  };
  const Case cases[] = {
      {"DefaultIsTheAddressUpToItsLastSlash", std::nullopt, site.url("/files/")},
      {"Given", "http://example.com/page", "http://example.com/page"},
  };
  // A proxy in the environment must not be taken when none is given.
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(site.url("/files/f.bin"), dir.folder(), events);
    request.referer = c.referer;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_EQ(events.all().back().value2, 1);
    ASSERT_FALSE(site.log().empty());
    EXPECT_EQ(site.log().back().referer, c.expected);
  }
  ::unsetenv("http_proxy");

  RawServer proxy([&data](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(data.size()) + "\r\nConnection: close\r\n\r\n" +
                    data);
  });
  TempDir dir;
  Events events;
  DownloadRequest request = RequestFor("http://updates.example.com/f.bin", dir.folder(), events);
  request.proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  Downloader downloader;
  ASSERT_TRUE(downloader.start(request));
  ASSERT_TRUE(events.waitForEnd());
  EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
  ASSERT_FALSE(proxy.requests().empty());
  EXPECT_EQ(proxy.requests()[0].rfind("GET http://updates.example.com/f.bin HTTP/1.1\r\n", 0), 0u)
      << proxy.requests()[0];
}

TEST(DownloaderTest, RefusesASecondTaskAndAddressesItCannotFetch) {
  FileSite site({{"f.bin", Bytes(10)}});
  TempDir dir;
  struct Case {
    const char* name;
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"Empty", "", false},
      {"Gopher", "gopher://127.0.0.1/f.bin", false},
      {"NoScheme", "127.0.0.1/f.bin", false},
      {"Mms", "mms://127.0.0.1/f.bin", false},
      {"Http", site.url("/files/f.bin"), true},
      {"HttpsUpperCase", "HTTPS://127.0.0.1:1/f.bin", true},
      {"Ftp", "ftp://127.0.0.1:1/f.bin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Events events;
    Downloader downloader;
    EXPECT_EQ(downloader.start(RequestFor(c.url, dir.folder() + "x", events)), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(events.waitForEnd());
    } else {
      EXPECT_FALSE(downloader.running());
      EXPECT_TRUE(events.all().empty());
    }
  }

  // A second task while one runs is refused; after the first has ended another may start.
  Events events;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(RequestFor(site.url("/silent"), dir.folder() + "a", events)));
  EXPECT_FALSE(downloader.start(RequestFor(site.url("/files/f.bin"), dir.folder() + "b", events)));
  site.release();
  ASSERT_TRUE(events.waitForEnd());
  ASSERT_TRUE(WaitFor([&] { return !downloader.running(); }));
  Events again;
  EXPECT_TRUE(downloader.start(RequestFor(site.url("/files/f.bin"), dir.folder() + "b", again)));
  EXPECT_TRUE(again.waitForEnd());
  EXPECT_TRUE(fs::exists(dir.path() / "b"));
}

// An FTP server on a loopback port from the system's pyftpdlib (Debian's python3-pyftpdlib);
// unavailable when that is not installed.
class FtpServer {
 public:
  explicit FtpServer(const fs::path& root) {
    int out[2];
    if (::pipe(out) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDERR_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const char* script =
          "import sys\n"
          "from pyftpdlib.authorizers import DummyAuthorizer\n"
          "from pyftpdlib.handlers import FTPHandler\n"
          "from pyftpdlib.servers import FTPServer\n"
          "a = DummyAuthorizer(); a.add_user('updater', 'secret', sys.argv[1], perm='elr')\n"
          "FTPHandler.authorizer = a; FTPHandler.auth_failed_timeout = 0.1\n"
          "s = FTPServer(('127.0.0.1', 0), FTPHandler); print(s.address[1], flush=True)\n"
          "s.serve_forever()\n";
      ::execl("/usr/bin/python3", "python3", "-c", script, root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
  }
  ~FtpServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  bool available() const { return m_port > 0; }
  std::string url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

TEST(DownloaderTest, FetchesOverFtpWithItsLogin) {
  TempDir served;
  const std::string data = Bytes(300 * 1024 + 1);
  WriteFile(served.path() / "f.bin", data);
  FtpServer server(served.path());
  if (!server.available()) GTEST_SKIP() << "no pyftpdlib for /usr/bin/python3";
  struct Case {
    const char* name;
    const char* password;
    bool complete;
  };
  const Case cases[] = {{"RightLogin", "secret", true}, {"WrongPassword", "guess", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(server.url("/f.bin"), dir.folder(), events);
    request.userName = "updater";
    request.password = c.password;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_EQ(events.all().back().value2, c.complete ? 1 : 0);
    EXPECT_EQ(fs::exists(dir.path() / "f.bin"), c.complete);
    if (c.complete) {
      EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
      ASSERT_EQ(events.ofType(download_event::kSizeKnown).size(), 1u);
      EXPECT_EQ(events.ofType(download_event::kSizeKnown)[0].value, static_cast<int64_t>(data.size()));
    }
  }
}

TEST(DownloaderTest, DoneLengthGrowsWhileRunning) {
  const std::string data = Bytes(400 * 1024);
  FileSite site({{"f.bin", data}});
  TempDir dir;
  Events events;
  Downloader downloader;
  EXPECT_EQ(downloader.doneLength(), 0);
  ASSERT_TRUE(downloader.start(RequestFor(site.url("/gated/f.bin"), dir.folder(), events)));
  ASSERT_TRUE(WaitFor([&] { return downloader.doneLength() == static_cast<int64_t>(data.size() / 2); }))
      << downloader.doneLength();
  EXPECT_TRUE(downloader.running());
  EXPECT_TRUE(events.ofType(download_event::kTaskEnded).empty());
  EXPECT_FALSE(fs::exists(dir.path() / "f.bin"));
  site.release();
  ASSERT_TRUE(events.waitForEnd());
  EXPECT_EQ(downloader.doneLength(), static_cast<int64_t>(data.size()));
  EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
}

TEST(DownloaderTest, DestructionStopsTheConnectionsAndLeavesNoThread) {
  FileSite site({{"f.bin", Bytes(600 * 1024)}});
  TempDir dir;
  Events events;
  auto downloader = std::make_unique<Downloader>();
  DownloadRequest request = RequestFor(site.url("/stall/f.bin"), dir.folder(), events);
  request.receiveTimeoutMs = 60000;
  request.stopWaitMs = 1000;
  ASSERT_TRUE(downloader->start(request));
  ASSERT_TRUE(WaitFor([&] { return downloader->doneLength() >= 1000; }));
  EXPECT_GE(DownloaderThreadCount(), 2);  // the task's and its connection's

  const auto begin = std::chrono::steady_clock::now();
  downloader.reset();
  const auto took = std::chrono::steady_clock::now() - begin;
  RecordProperty("destruction_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, 5s);  // stopWaitMs plus a generous margin
  EXPECT_EQ(DownloaderThreadCount(), 0);
  site.release();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(events.ofType(download_event::kTaskEnded).empty()) << "nobody is left to tell";
  EXPECT_TRUE(dir.names().empty()) << "the partial file, claimed at full size, is removed";
}

// The owner may be what a callback waits on (the program ends itself from the final event):
// destruction does not wait for a thread inside a callback beyond the connections' stop wait, and
// that thread ends on its own once the callback returns, starting no other callback.
TEST(DownloaderTest, DestructionDoesNotWaitForAThreadInACallback) {
  struct Case {
    const char* name;
    int blockingType;
    bool fileStored;
  };
  const Case cases[] = {
      {"FinalEvent", download_event::kTaskEnded, true},
      {"FileExistsQuestion", download_event::kFileExists, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSite site({{"f.bin", Bytes(1000)}});
    TempDir dir;
    WriteFile(dir.path() / "old.bin", "old");
    // Shared with the callback, which may still be returning when this test goes on.
    struct Gate {
      std::mutex mutex;
      std::condition_variable changed;
      bool inCallback = false;
      bool release = false;
      std::atomic<bool> returned{false};
      std::atomic<int> callsAfterReturn{0};
    };
    const auto gate = std::make_shared<Gate>();

    auto downloader = std::make_unique<Downloader>();
    DownloadRequest request;
    request.url = site.url("/files/f.bin");
    request.savePath = c.blockingType == download_event::kFileExists ? (dir.path() / "old.bin").string() : dir.folder();
    request.stopWaitMs = 200;
    request.onEvent = [gate, blockingType = c.blockingType](const DownloadEvent& event) {
      if (gate->returned) ++gate->callsAfterReturn;
      if (event.type != blockingType) return 0;
      std::unique_lock lock(gate->mutex);
      gate->inCallback = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->release; });
      gate->returned = true;
      return 0;
    };
    ASSERT_TRUE(downloader->start(request));
    {
      std::unique_lock lock(gate->mutex);
      ASSERT_TRUE(gate->changed.wait_for(lock, 10s, [&] { return gate->inCallback; }));
    }
    const auto begin = std::chrono::steady_clock::now();
    downloader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_FALSE(gate->returned);
    {
      std::lock_guard lock(gate->mutex);
      gate->release = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(WaitFor([&] { return gate->returned && DownloaderThreadCount() == 0; }))
        << DownloaderThreadCount() << " threads of the task left";
    EXPECT_EQ(gate->callsAfterReturn, 0);
    EXPECT_EQ(fs::exists(dir.path() / "f.bin"), c.fileStored);
    EXPECT_EQ(ReadFile(dir.path() / "old.bin"), "old");
    EXPECT_FALSE(fs::exists(dir.path() / "old (1).bin"));
  }
}

// The first byte of "Range: bytes=a-" or "bytes=a-b" in a raw request; 0 without a range.
int64_t FirstByteAsked(const std::string& request) {
  const size_t at = request.find("Range: bytes=");
  return at == std::string::npos ? 0 : std::atoll(request.c_str() + at + 13);
}

// One past the last byte asked for, or `size` when the range is open or missing.
int64_t EndAsked(const std::string& request, int64_t size) {
  const size_t at = request.find("Range: bytes=");
  if (at == std::string::npos) return size;
  const size_t dash = request.find('-', at);
  const size_t lineEnd = request.find("\r\n", at);
  if (dash + 1 == lineEnd) return size;
  return std::min<int64_t>(size, std::atoll(request.c_str() + dash + 1) + 1);
}

// A 206 answer for [first, end) of `data`, of which only `sent` body bytes go out before the
// connection closes.
std::string RangeHead(const std::string& data, int64_t first, int64_t end, const std::string& extraHeaders = "") {
  return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
         std::to_string(end - 1) + "/" + std::to_string(data.size()) +
         "\r\nContent-Length: " + std::to_string(end - first) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

void SendRange(int fd, const std::string& data, int64_t first, int64_t end, int64_t sent,
               const std::string& extraHeaders = "") {
  SendAll(fd, RangeHead(data, first, end, extraHeaders) + data.substr(first, std::min(sent, end - first)));
}

// Samples doneLength until the task ends; the largest step back seen (0 when it never decreased).
int64_t LargestDecrease(const Downloader& downloader, Events& events) {
  int64_t last = 0;
  int64_t decrease = 0;
  while (events.ofType(download_event::kTaskEnded).empty()) {
    const int64_t now = downloader.doneLength();
    decrease = std::max(decrease, last - now);
    last = now;
    std::this_thread::sleep_for(1ms);
  }
  return decrease;
}

TEST(DownloaderTest, ResumesEachDroppedConnectionFromItsFirstMissingByte) {
  const int64_t size = 3 * 1000 * 1000;
  const std::string data = Bytes(static_cast<size_t>(size));
  // Each of the three parts' first answers breaks off at a different offset.
  const std::map<int64_t, int64_t> dropAfter = {{0, 100000}, {1000000, 250000}, {2000000, 999999}};
  std::mutex mutex;
  std::set<int64_t> dropped;
  RawServer server([&](int fd, const std::string& request) {
    const int64_t first = FirstByteAsked(request);
    const int64_t end = EndAsked(request, size);
    int64_t sent = end - first;
    {
      std::lock_guard lock(mutex);
      const auto drop = dropAfter.find(first);
      if (drop != dropAfter.end() && dropped.insert(first).second) sent = drop->second;
    }
    SendRange(fd, data, first, end, sent);
  });
  TempDir dir;
  Events events;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(RequestFor(server.url("/f.bin"), dir.folder(), events)));
  EXPECT_EQ(LargestDecrease(downloader, events), 0);
  ASSERT_TRUE(events.waitForEnd());
  EXPECT_EQ(events.all().back().value2, 1) << downloader.result()->error;
  EXPECT_EQ(downloader.doneLength(), size);
  EXPECT_EQ(events.all().back().value, size);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"f.bin"});
  EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
  std::vector<std::string> ranges;
  for (const std::string& request : server.requests()) {
    const size_t at = request.find("Range: ");
    ranges.push_back(request.substr(at + 7, request.find("\r\n", at) - at - 7));
  }
  // The three parts, then each from its first byte not stored.
  std::vector<std::string> expected = {"bytes=0-",
                                       "bytes=1000000-1999999",
                                       "bytes=2000000-2999999",
                                       "bytes=100000-999999",
                                       "bytes=1250000-1999999",
                                       "bytes=2999999-2999999"};
  std::sort(ranges.begin(), ranges.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ranges, expected);
}

// A long part over a connection that breaks every so often: each try brings bytes, so the part goes
// on however many times it breaks; a try that brings nothing counts toward the limit.
TEST(DownloaderTest, KeepsResumingWhileEachTryBringsBytes) {
  const int64_t size = 8 * 1024 * 1024;
  const std::string data = Bytes(static_cast<size_t>(size));
  struct Case {
    const char* name;
    int64_t bytesPerAnswer;
    bool complete;
  };
  const Case cases[] = {{"MegabytesEachTime", 1536 * 1024, true}, {"NothingAfterTheFirst", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> answers{0};
    RawServer server([&](int fd, const std::string& request) {
      const int64_t first = FirstByteAsked(request);
      const int64_t end = EndAsked(request, size);
      const bool firstAnswer = ++answers == 1;
      SendRange(fd, data, first, end, firstAnswer ? 1536 * 1024 : c.bytesPerAnswer);
    });
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(server.url("/f.bin"), dir.folder(), events);
    request.connections = 1;
    request.maxTries = 2;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd(60s));
    EXPECT_EQ(downloader.result()->complete, c.complete) << downloader.result()->error;
    if (c.complete) {
      EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
      EXPECT_GE(server.requests().size(), 6u);
    } else {
      EXPECT_EQ(server.requests().size(), 3u) << "the first answer, then two tries that bring nothing";
    }
  }
}

TEST(DownloaderTest, StartsOverOnceWhenRangesStopOrTheFileChanges) {
  const int64_t size = 900 * 1000;
  const std::string data = Bytes(static_cast<size_t>(size));
  struct Case {
    const char* name;
    // The answer to the n-th request (1-based): whole file or the range, and its ETag.
    bool rangesAfterFirst;
    bool etagChangesOnce;
    bool etagChangesAlways;
    bool dropsAfterStartingOver;  // the first answer after starting over breaks off half-way
    bool complete;
  };
  const Case cases[] = {
      {"RangesIgnoredAfterTheFirstAnswer", false, false, false, false, true},
      {"FileChangedBetweenRequests", true, true, false, false, true},
      {"FileChangesAgainAfterStartingOver", true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> answers{0};
    std::atomic<int> fromFirstByte{0};  // the second request from byte 0 is the start-over's
    RawServer server([&](int fd, const std::string& request) {
      // A part connection dropped at the start-over may reach this server without having asked
      // anything: it is no answer and no request from the first byte.
      if (request.find("\r\n\r\n") == std::string::npos) return;
      const int n = ++answers;
      const bool startingOver = request.find("Range: bytes=0-\r\n") != std::string::npos && ++fromFirstByte == 2;
      const std::string etag = c.etagChangesAlways ? std::to_string(n) : (c.etagChangesOnce && n > 1) ? "b" : "a";
      const std::string etagHeader = "ETag: \"" + etag + "\"\r\n";
      if (n > 1 && !c.rangesAfterFirst) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" + etagHeader +
                        "Connection: close\r\n\r\n" + data);
        return;
      }
      const int64_t first = FirstByteAsked(request);
      const int64_t end = EndAsked(request, size);
      if (n == 1) {
        // The first answer stops half-way until a part has been asked for (10 s at most): on a busy
        // machine it could otherwise bring the whole file before any part's answer was judged.
        SendAll(fd, RangeHead(data, first, end, etagHeader) + data.substr(0, size / 2));
        for (int i = 0; i < 1000 && answers.load() < 2; ++i) std::this_thread::sleep_for(10ms);
        SendAll(fd, data.substr(size / 2));
        return;
      }
      // Which answer is the start-over's depends on how many part requests were under way when the
      // change was seen, so it is told by its first byte rather than by its number.
      SendRange(fd, data, first, end, c.dropsAfterStartingOver && startingOver ? (end - first) / 2 : end - first,
                etagHeader);
    });
    TempDir dir;
    Events events;
    Downloader downloader;
    DownloadRequest request = RequestFor(server.url("/f.bin"), dir.folder(), events);
    request.minPartBytes = 1;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    const auto result = downloader.result();
    EXPECT_EQ(result->complete, c.complete) << result->error;
    EXPECT_EQ(events.ofType(download_event::kSizeKnown).size(), 1u);
    if (c.complete) {
      EXPECT_EQ(dir.names(), std::vector<std::string>{"f.bin"});
      EXPECT_TRUE(ReadFile(dir.path() / "f.bin") == data);
      EXPECT_EQ(downloader.doneLength(), size) << "no byte counted twice";
      // The file was asked for from its first byte twice: at the start and when starting over.
      const auto requests = server.requests();
      EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                              [](const std::string& r) { return r.find("Range: bytes=0-\r\n") != std::string::npos; }),
                2);
    } else {
      EXPECT_EQ(result->failure, DownloadFailure::ServerChanged);
      EXPECT_TRUE(dir.names().empty());
    }
  }
}

// A server that trickles a byte now and then never answers a connection's receive time-out, but
// the low-speed rule ends it.
TEST(DownloaderTest, ATricklingServerEndsByTheLowSpeedRule) {
  std::atomic<bool> closing{false};
  RawServer server([&closing](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 200 && !closing; ++i) {
      if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(50ms);
    }
  });
  TempDir dir;
  Events events;
  DownloadRequest request = RequestFor(server.url("/f.bin"), dir.folder(), events);
  request.receiveTimeoutMs = 5000;
  request.lowSpeedBytes = 1024;
  request.lowSpeedMs = 400;
  request.maxTries = 2;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(request));
  const bool ended = events.waitForEnd(30s);
  closing = true;
  ASSERT_TRUE(ended);
  const auto result = downloader.result();
  EXPECT_FALSE(result->complete);
  EXPECT_EQ(result->failure, DownloadFailure::Stalled);
  EXPECT_NE(result->error.find("bytes per second"), std::string::npos) << result->error;
  EXPECT_TRUE(dir.names().empty());
}

TEST(DownloaderTest, AClaimLargerThanTheFreeSpaceFailsAtOnce) {
  const int64_t claimed = int64_t{1} << 50;  // a pebibyte
  RawServer server([claimed](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-999/" + std::to_string(claimed) +
                    "\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'));
  });
  TempDir dir;
  Events events;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(RequestFor(server.url("/f.bin"), dir.folder(), events)));
  ASSERT_TRUE(events.waitForEnd());
  const auto result = downloader.result();
  EXPECT_FALSE(result->complete);
  EXPECT_EQ(result->failure, DownloadFailure::NoSpace) << result->error;
  EXPECT_EQ(result->size, claimed);
  EXPECT_TRUE(dir.names().empty());
  EXPECT_EQ(server.requests().size(), 1u) << "no part was asked for";
}

// In a child process: downloads 3 MB under a 1.5 MB file-size limit, prints the failure and
// exits 0 when the task failed as a disk failure and left nothing in the folder.
[[noreturn]] void DownloadPastTheFileSizeLimit() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1500 * 1000, 1500 * 1000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  FileSite site({{"f.bin", Bytes(3 * 1000 * 1000)}});
  TempDir dir;
  Events events;
  Downloader downloader;
  if (!downloader.start(RequestFor(site.url("/files/f.bin"), dir.folder(), events)) || !events.waitForEnd())
    std::_Exit(2);
  const auto result = downloader.result();
  std::fprintf(stderr, "%s\n", result->error.c_str());
  const bool asWanted = !result->complete && result->failure == DownloadFailure::Disk && dir.names().empty();
  std::_Exit(asWanted ? 0 : 1);
}

// A write that fails midway ends the task as a disk failure, whichever connection it struck: the
// partial file goes and nothing gets the final name.
TEST(DownloaderDeathTest, AFailedWriteEndsTheTaskAndRemovesThePartialFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DownloadPastTheFileSizeLimit(), ::testing::ExitedWithCode(0), "cannot write the file: File too large");
}

TEST(DownloaderTest, TwoDownloadersOnOneNameKeepToFilesOfTheirOwn) {
  const std::string data = Bytes(400 * 1024);
  FileSite site({{"f.bin", data}});
  TempDir dir;
  Events firstEvents;
  Events secondEvents;
  Downloader first;
  Downloader second;
  ASSERT_TRUE(first.start(RequestFor(site.url("/gated/f.bin"), dir.folder(), firstEvents)));
  ASSERT_TRUE(second.start(RequestFor(site.url("/gated/f.bin"), dir.folder(), secondEvents)));
  ASSERT_TRUE(WaitFor([&] {
    return first.doneLength() == static_cast<int64_t>(data.size() / 2) &&
           second.doneLength() == static_cast<int64_t>(data.size() / 2);
  }));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"f (1).bin.part", "f.bin.part"}));
  site.release();
  ASSERT_TRUE(firstEvents.waitForEnd());
  ASSERT_TRUE(secondEvents.waitForEnd());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"f (1).bin", "f.bin"}));
  EXPECT_NE(first.result()->path, second.result()->path);
  EXPECT_TRUE(ReadFile(first.result()->path) == data);
  EXPECT_TRUE(ReadFile(second.result()->path) == data);
}

TEST(DownloaderTest, ALinkAtThePartialNameIsNotFollowed) {
  const std::string data = Bytes(1000);
  FileSite site({{"f.bin", data}});
  TempDir dir;
  WriteFile(dir.path() / "victim", "keep me");
  fs::create_symlink(dir.path() / "victim", dir.path() / "f.bin.part");
  Events events;
  Downloader downloader;
  ASSERT_TRUE(downloader.start(RequestFor(site.url("/files/f.bin"), dir.folder(), events)));
  ASSERT_TRUE(events.waitForEnd());
  EXPECT_EQ(events.all().back().value2, 1);
  EXPECT_EQ(ReadFile(dir.path() / "victim"), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "f.bin.part"));
  EXPECT_EQ(downloader.result()->path, (dir.path() / "f (1).bin").string());
  EXPECT_TRUE(ReadFile(dir.path() / "f (1).bin") == data);
}

TEST(DownloaderTest, OnlyAVerifiedFileGetsItsFinalName) {
  const std::string data = Bytes(300 * 1024);
  FileSite site({{"f.bin", data}});
  struct Case {
    const char* name;
    std::string refusal;
  };
  for (const Case& c : {Case{"Accepted", ""}, Case{"Refused", "signature does not match"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Events events;
    DownloadRequest request = RequestFor(site.url("/files/f.bin"), dir.folder(), events);
    std::string seenBytes;
    std::vector<std::string> namesSeen;
    request.verify = [&](int fd) {
      namesSeen = dir.names();
      seenBytes = ReadThrough(fd);
      return c.refusal;
    };
    Downloader downloader;
    ASSERT_TRUE(downloader.start(request));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_EQ(namesSeen, std::vector<std::string>{"f.bin.part"});
    EXPECT_TRUE(seenBytes == data) << "the check reads every byte through the writing descriptor";
    const auto result = downloader.result();
    EXPECT_EQ(result->complete, c.refusal.empty());
    EXPECT_EQ(events.all().back().value2, c.refusal.empty() ? 1 : 0);
    if (c.refusal.empty()) {
      EXPECT_EQ(dir.names(), std::vector<std::string>{"f.bin"});
    } else {
      EXPECT_EQ(result->failure, DownloadFailure::NotVerified);
      EXPECT_EQ(result->error, c.refusal);
      EXPECT_TRUE(dir.names().empty());
    }
  }
}

// A redirect that leads nowhere the downloader goes ends the task at once with its true reason;
// asking again would be led the same way.
TEST(DownloaderTest, ARedirectThatCannotBeFollowedEndsAtOnceWithItsReason) {
  struct Case {
    const char* name;
    const char* path;
    DownloadFailure failure;
    size_t requests;
  };
  const Case cases[] = {
      {"ToAFile", "/file", DownloadFailure::RedirectRefused, 1},
      {"ToAnUnknownScheme", "/gopher", DownloadFailure::RedirectRefused, 1},
      {"Loop", "/loop", DownloadFailure::TooManyRedirects, 11},
      {"FiftyHops", "/hops/50", DownloadFailure::TooManyRedirects, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([](int fd, const std::string& request) {
      const std::string path = request.substr(4, request.find(' ', 4) - 4);
      std::string location = path;  // the loop
      if (path == "/file") location = "file:///etc/hosts";
      if (path == "/gopher") location = "gopher://127.0.0.1/x";
      if (path.starts_with("/hops/")) location = "/hops/" + std::to_string(std::atoi(path.c_str() + 6) - 1);
      SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    TempDir dir;
    Events events;
    Downloader downloader;
    ASSERT_TRUE(downloader.start(RequestFor(server.url(c.path), dir.folder(), events)));
    ASSERT_TRUE(events.waitForEnd());
    const auto result = downloader.result();
    EXPECT_EQ(result->failure, c.failure) << result->error;
    EXPECT_EQ(server.requests().size(), c.requests) << "no try again";
    EXPECT_TRUE(dir.names().empty());
  }
}

// A server that drops every connection after each 1 MiB of a 256 MiB file: each connection goes
// with its buffer and handles as soon as it has ended, so memory stays flat however many there
// are (kept to the task's end, 256 buffers of 512 KiB would grow it by 128 MiB).
TEST(DownloaderTest, MemoryStaysFlatHoweverOftenTheServerDrops) {
  if (testing::kResidentMemoryIncludesShadow) GTEST_SKIP() << "the sanitizer's shadow memory counts as resident";
  if (testing::kFreedMemoryStaysResident) GTEST_SKIP() << "the sanitizer's quarantine keeps every freed buffer";
  constexpr int64_t kSize = int64_t{256} << 20;
  constexpr int64_t kDropAfter = int64_t{1} << 20;
  // The file's bytes repeat with an odd period, so that the server sends slices of one block and
  // a part stored at a wrong offset shows.
  static const std::string pattern = Bytes((1 << 20) + 7);
  auto sendSlice = [](int fd, int64_t first, int64_t length) {
    while (length > 0) {
      const size_t at = static_cast<size_t>(first % static_cast<int64_t>(pattern.size()));
      const size_t n = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(pattern.size() - at)));
      SendAll(fd, std::string_view(pattern).substr(at, n));
      first += static_cast<int64_t>(n);
      length -= static_cast<int64_t>(n);
    }
  };
  RawServer server([&](int fd, const std::string& request) {
    const int64_t first = FirstByteAsked(request);
    const int64_t end = EndAsked(request, kSize);
    SendAll(fd, "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                    std::to_string(end - 1) + "/" + std::to_string(kSize) +
                    "\r\nContent-Length: " + std::to_string(end - first) + "\r\nConnection: close\r\n\r\n");
    sendSlice(fd, first, std::min(kDropAfter, end - first));
  });
  TempDir dir;
  Events events;
  DownloadRequest request = RequestFor(server.url("/big.bin"), dir.folder(), events);
  request.connections = 3;
  Downloader downloader;
  ASSERT_TRUE(testing::ResetPeakResidentMemory());
  const long before = testing::ResidentMemoryKib();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(downloader.start(request));
  ASSERT_TRUE(events.waitForEnd(120s));
  const long peakGrowthKib = testing::PeakResidentMemoryKib() - before;
  const auto result = downloader.result();
  ASSERT_TRUE(result->complete) << result->error;
  EXPECT_GE(server.requests().size(), static_cast<size_t>(kSize / kDropAfter));
  RecordProperty("peak_growth_kib", std::to_string(peakGrowthKib));
  RecordProperty("connections", std::to_string(server.requests().size()));
  // Three connections' buffers and handles, with room for the allocator; not one per drop.
  EXPECT_LT(peakGrowthKib, 24 * 1024) << "peak growth " << peakGrowthKib << " KiB over " << server.requests().size()
                                      << " connections";
  std::ifstream in(result->path, std::ios::binary);
  std::string block(1 << 20, '\0');
  int64_t offset = 0;
  bool same = true;
  while (same && in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    for (size_t i = 0; i < block.size() && same; ++i)
      same = block[i] ==
             pattern[static_cast<size_t>((offset + static_cast<int64_t>(i)) % static_cast<int64_t>(pattern.size()))];
    offset += static_cast<int64_t>(block.size());
  }
  EXPECT_TRUE(same) << "the bytes differ near offset " << offset;
  EXPECT_EQ(offset, kSize);
}

}  // namespace
}  // namespace zedade
