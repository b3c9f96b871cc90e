/*
 * Tests FetchHttp and FetchBodyOrEmpty against local servers. RawServer writes hand-made responses
 * and records the raw requests it received, while LoopbackServer serves httplib routes for status
 * codes and redirects. Each limit the client honours (connect, stall, low speed, body size,
 * redirect count, cancellation) is driven until it ends a fetch. The tests then check the outcome
 * it gives: Complete, Partial with the bytes received so far, or Failed with an empty body and a
 * reason. PatternBytes and SendEndlessBody give bodies whose bytes show their own offset, so a
 * truncated body can be checked against the page's true start.
 */
#include "platform/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "platform/text.h"
#include "process_memory.h"
#include "raw_server.h"

namespace zedade {
namespace {

using Outcome = HttpResult::Outcome;
using testing::RawServer;
using testing::SendAll;

// Short limits so that failing paths end quickly; the client must honour whatever it is given.
HttpOptions ShortOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  // 300 ms lets tests that hold a connection open end quickly; tests needing another rule override
  // single fields.
  options.stallTimeoutMs = 300;
  options.totalTimeoutMs = 10'000;
  options.maxRedirects = 10;
  return options;
}

TEST(HttpClientTest, SendsAnHttp10GetWithTheBrowserHeadersAndNoFragment) {
  RawServer server([](int fd, const std::string&) { SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nok"); });

  // Everything from the first '#' is dropped, including the second fragment; the check for "top"
  // at the end confirms none of it was sent.
  const HttpResult result = FetchHttp(server.url("/list?q=1&p=2#top#more"), ShortOptions());

  EXPECT_EQ(result.outcome, Outcome::Complete) << result.reason;
  EXPECT_EQ(result.body, "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  // The text up to the first CRLF is the request line, so query order and HTTP/1.0 are checked
  // exactly.
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /list?q=1&p=2 HTTP/1.0");
  EXPECT_NE(request.find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"), std::string::npos)
      << request;
  EXPECT_NE(request.find("\r\nAccept: */*\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nPragma: no-cache\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("top"), std::string::npos) << request;
}

TEST(HttpClientTest, PercentEncodesGbkBytesAndSpacesOfTheAddress) {
  RawServer server([](int fd, const std::string&) { SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nfound"); });

  // The GBK bytes and the space must each become an uppercase %XX escape, while '?' and '=' pass
  // through unchanged.
  const HttpResult result = FetchHttp(server.url("/search?kw=" + Gbk("电影") + " a"), ShortOptions());

  EXPECT_EQ(result.outcome, Outcome::Complete) << result.reason;
  EXPECT_EQ(result.body, "found");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /search?kw=%B5%E7%D3%B0%20a HTTP/1.0");
}

TEST(HttpClientTest, ReturnsTheBodyOfAnErrorStatus) {
  testing::LoopbackServer server;
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    // The length-taking constructor keeps the embedded NUL, so the body must be handled as 17
    // bytes, not as a C string.
    response.set_content(std::string("no such page\0tail", 17), "text/html");
  });
  server.start();

  const HttpResult result = FetchHttp(server.url("/missing"), ShortOptions());
  EXPECT_EQ(result.outcome, Outcome::Complete) << result.reason;
  EXPECT_EQ(result.status, 404);
  EXPECT_EQ(result.body, std::string("no such page\0tail", 17));
  // The convenience wrapper also returns an error status's body rather than treating 404 as a
  // failure.
  EXPECT_EQ(FetchBodyOrEmpty(server.url("/missing")), std::string("no such page\0tail", 17));
}

TEST(HttpClientTest, FollowsRedirectsUpToTheLimit) {
  testing::LoopbackServer server;
  httplib::Server& routes = server.server();
  routes.Get("/old", [](const httplib::Request&, httplib::Response& response) {
    // First hop of two: /old redirects with the default status, then /middle sends 301 to /new.
    response.set_redirect("/middle#ignored");
    response.set_content("moved", "text/plain");
  });
  routes.Get("/middle",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new", 301); });
  routes.Get("/new", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("arrived", "text/plain");
  });
  routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
  server.start();

  const HttpResult followed = FetchHttp(server.url("/old"), ShortOptions());
  EXPECT_EQ(followed.outcome, Outcome::Complete) << followed.reason;
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "arrived");

  HttpOptions oneHop = ShortOptions();
  oneHop.maxRedirects = 1;
  // With one hop allowed the second redirect fails the fetch, and the body is empty rather than
  // the redirect's "moved".
  const HttpResult tooFar = FetchHttp(server.url("/old"), oneHop);
  EXPECT_EQ(tooFar.outcome, Outcome::Failed);
  EXPECT_EQ(tooFar.body, "");

  const HttpResult loop = FetchHttp(server.url("/loop"), ShortOptions());
  EXPECT_EQ(loop.outcome, Outcome::Failed);
  EXPECT_EQ(loop.reason, "too many redirects");
  EXPECT_EQ(loop.body, "");
}

TEST(HttpClientTest, BrokenTransferReturnsTheBytesReceivedSoFar) {
  // Declares 100 bytes but sends 40 before the handler returns, so the client must keep the 40 and
  // report Partial.
  const std::string part("first forty bytes\0of a longer body......", 40);  // 40 bytes, one of them NUL
  RawServer server(
      [&part](int fd, const std::string&) { SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + part); });

  const HttpResult result = FetchHttp(server.url("/page"), ShortOptions());
  EXPECT_EQ(result.outcome, Outcome::Partial);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, part);
}

TEST(HttpClientTest, StalledTransferEndsWithTheBytesReceivedSoFar) {
  RawServer server([&server](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nbeginning");
    server.holdUntilStopped();  // neither more bytes nor a close: only the stall limit ends it
  });

  const HttpResult result = FetchHttp(server.url("/slow"), ShortOptions());
  EXPECT_EQ(result.outcome, Outcome::Partial);
  EXPECT_EQ(result.body, "beginning");
  // rfind with position 0 is a starts-with test on the reason.
  EXPECT_EQ(result.reason.rfind("stalled", 0), 0u) << result.reason;
}

// Body bytes that tell their own position (modulo a prime), so that a part of the wrong place
// cannot pass for the page's first part.
std::string PatternBytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  // The first cycle holds bytes 0 to 250, one per offset.
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 251); ++i) bytes += static_cast<char>(i);
  while (bytes.size() < size) bytes.append(bytes, 0, std::min(bytes.size() / 251 * 251, size - bytes.size()));
  return bytes;
}

// Sends pattern bytes after a bare header until the client goes away.
void SendEndlessBody(int fd) {
  // 256 whole cycles, so each resend continues the pattern exactly where the last block ended.
  const std::string block = PatternBytes(251 * 256);  // whole cycles: each block continues the last
  std::string_view rest = "HTTP/1.0 200 OK\r\n\r\n";
  for (;;) {
    while (!rest.empty()) {
      // MSG_NOSIGNAL makes a closed client return an error instead of raising SIGPIPE in the test
      // process; any error or zero ends the loop.
      const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    // After the header has gone once, every round resends the block.
    rest = block;
  }
}

TEST(HttpClientTest, BodyLimitKeepsTheBytesUpToItAsForABrokenTransfer) {
  struct Limit {
    const char* name;
    std::size_t bytes;
  };
  const Limit limits[] = {{"Announcement", kAnnouncementBodyLimit}, {"ResultsPage", kResultsPageBodyLimit}};
  for (const Limit& limit : limits) {
    struct Case {
      const char* name;
      // Signed so it can fall below the limit; it is added to the unsigned limit to get the
      // declared size.
      std::ptrdiff_t sizeFromLimit;
      Outcome outcome;
    };
    const Case cases[] = {
        {"JustUnder", -1, Outcome::Complete},
        {"Exactly", 0, Outcome::Complete},
        {"OneOver", 1, Outcome::Partial},
        {"FarOver", 1 << 20, Outcome::Partial},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(limit.name) + "/" + c.name);
      // For a limit L, OneOver declares L+1 bytes; the client keeps L and reports Partial with a
      // "body limit" reason.
      const std::size_t size = limit.bytes + c.sizeFromLimit;
      const std::string response =
          "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + PatternBytes(size);
      RawServer server([&response](int fd, const std::string&) { SendAll(fd, response); });
      HttpOptions options = ShortOptions();
      options.maxBodyBytes = limit.bytes;
      const HttpResult result = FetchHttp(server.url("/big"), options);
      EXPECT_EQ(result.outcome, c.outcome) << result.reason;
      EXPECT_EQ(result.status, 200);
      ASSERT_EQ(result.body.size(), std::min(size, limit.bytes));
      // Comparing with a fresh pattern of the same length proves the kept bytes are the page's
      // start, not some later part.
      EXPECT_TRUE(result.body == PatternBytes(result.body.size())) << "the body is not the page's first part";
      if (c.outcome == Outcome::Partial) {
        EXPECT_EQ(result.reason.rfind("body limit", 0), 0u) << result.reason;
      }
    }
  }
}

TEST(HttpClientTest, EndlessBodyEndsAtEachLimitThroughTheHandlersFetch) {
  RawServer server([](int fd, const std::string&) { SendEndlessBody(fd); });
  for (const std::size_t limit : {kAnnouncementBodyLimit, kResultsPageBodyLimit}) {
    SCOPED_TRACE(limit);
    // The endless stream gives no length, so only the limit passed here ends the fetch, and
    // exactly that many bytes come back.
    const ByteBlock body = FetchBodyOrEmpty(server.url("/endless"), limit);
    ASSERT_EQ(body.size(), limit);
    EXPECT_TRUE(body == PatternBytes(limit));
  }
}

TEST(HttpClientTest, BodyLimitAppliesToTheLastResponseOfARedirect) {
  testing::LoopbackServer server;
  server.server().Get("/old", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/new");
    response.set_content(std::string(64, 'r'), "text/plain");
  });
  server.server().Get("/new", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(PatternBytes(100), "application/octet-stream");
  });
  server.start();
  HttpOptions options = ShortOptions();
  // The 64-byte redirect body must not count against the limit, or the fetch would end before
  // reaching /new.
  options.maxBodyBytes = 80;  // above the redirect's body, below the page's
  const HttpResult result = FetchHttp(server.url("/old"), options);
  EXPECT_EQ(result.outcome, Outcome::Partial) << result.reason;
  EXPECT_EQ(result.body, PatternBytes(80));
}

TEST(HttpClientTest, TrickleEndsByTheLowSpeedRuleWithTheBytesSoFar) {
  // One byte every two seconds never stalls; only the low-speed rule can end it before the
  // server has sent all it means to (a minute's worth).
  const std::string trickle = "abcdefghijklmnopqrstuvwxyz0123";
  RawServer server([&trickle](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    for (const char c : trickle) {
      if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(std::chrono::seconds(2));
    }
  });
  HttpOptions options = ShortOptions();
  // 5000 ms is longer than the two-second gap, total 0 switches the total limit off, and 100 bytes
  // per second over one second is far above the half byte per second sent.
  options.stallTimeoutMs = 5000;
  options.totalTimeoutMs = 0;
  options.lowSpeedBytesPerSecond = 100;
  options.lowSpeedTimeMs = 1000;

  const HttpResult result = FetchHttp(server.url("/trickle"), options);
  EXPECT_EQ(result.outcome, Outcome::Partial) << result.reason;
  EXPECT_EQ(result.reason.rfind("too slow", 0), 0u) << result.reason;
  EXPECT_FALSE(result.body.empty());
  EXPECT_LT(result.body.size(), trickle.size());
  // Whatever was kept must be an unbroken prefix of what was sent.
  EXPECT_EQ(result.body, trickle.substr(0, result.body.size()));
}

TEST(HttpClientTest, DefaultLimitsHoldBodyAndSpeed) {
  const HttpOptions defaults;
  EXPECT_EQ(defaults.maxBodyBytes, kResultsPageBodyLimit);
  EXPECT_LT(kAnnouncementBodyLimit, kResultsPageBodyLimit);
  EXPECT_GT(defaults.lowSpeedBytesPerSecond, 0);
  // A slow server gets its stall allowance before the low-speed rule ends it, and the rule ends a
  // trickle before the total limit would.
  EXPECT_GE(defaults.lowSpeedTimeMs, defaults.stallTimeoutMs);
  EXPECT_LT(defaults.lowSpeedTimeMs, defaults.totalTimeoutMs);
}

TEST(HttpClientTest, MemoryStaysBoundedWhileAnEndlessPageIsRefused) {
  if (testing::kResidentMemoryIncludesShadow) GTEST_SKIP() << "the sanitizer's shadow memory counts as resident";
  RawServer server([](int fd, const std::string&) { SendEndlessBody(fd); });
  // Resets the peak so the reading after the fetch measures only this fetch's growth.
  ASSERT_TRUE(testing::ResetPeakResidentMemory());
  const long before = testing::ResidentMemoryKib();
  ASSERT_GT(before, 0);

  ByteBlock body = FetchBodyOrEmpty(server.url("/endless"));  // the default, largest limit
  const long peakGrowthKib = testing::PeakResidentMemoryKib() - before;
  EXPECT_EQ(body.size(), kResultsPageBodyLimit);
  // The body itself plus room for the library's buffers; an unbounded fetch grows by gigabytes.
  const long boundKib = static_cast<long>(kResultsPageBodyLimit / 1024) * 3 / 2;
  RecordProperty("peak_growth_kib", std::to_string(peakGrowthKib));
  EXPECT_LT(peakGrowthKib, boundKib) << "peak growth " << peakGrowthKib << " KiB";
  // The buffer must not have been reserved beyond the limit, even briefly grown and left large.
  EXPECT_LE(body.capacity(), kResultsPageBodyLimit);
}

TEST(HttpClientTest, ServerSilentAfterTheRequestGivesEmpty) {
  // The handler sends nothing at all, so the stall limit ends the fetch before any byte arrives.
  RawServer server([&server](int, const std::string&) { server.holdUntilStopped(); });

  const HttpResult result = FetchHttp(server.url("/silent"), ShortOptions());
  // With no bytes received, a stall counts as Failed, whereas the same stall after some bytes
  // gives Partial.
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.reason.rfind("stalled", 0), 0u) << result.reason;
}

TEST(HttpClientTest, CancelEndsAFetchThatNoLimitWouldEnd) {
  std::atomic<bool> requested{false};
  RawServer server([&server, &requested](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nbeginning");
    // Set only after the bytes are sent, so cancelling cannot come before "beginning" is in
    // flight.
    requested = true;
    server.holdUntilStopped();
  });
  std::atomic<bool> cancel{false};
  HttpOptions options = ShortOptions();
  // Zero turns each of these limits off, leaving the cancel flag as the only way out of the held
  // connection.
  options.stallTimeoutMs = 0;
  options.totalTimeoutMs = 0;
  options.lowSpeedBytesPerSecond = 0;
  options.cancel = &cancel;
  std::thread canceller([&] {
    while (!requested) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel = true;
  });
  const HttpResult result = FetchHttp(server.url("/held"), options);
  canceller.join();
  EXPECT_EQ(result.outcome, Outcome::Partial);
  EXPECT_EQ(result.body, "beginning");
  EXPECT_EQ(result.reason, "cancelled");
}

TEST(HttpClientTest, ConnectTimeOutEndsAFetchToAServerThatNeverAccepts) {
  // Backlog 0 and no accept: once the queue holds a connection, further handshakes go unanswered.
  RawServer server(nullptr, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so each connect returns at once even when its handshake will never complete.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  // Gives the handshakes time to fill the accept queue before the client tries.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  HttpOptions options = ShortOptions();
  options.connectTimeoutMs = 300;
  options.stallTimeoutMs = 0;  // only the connect limit may end it
  const HttpResult result = FetchHttp(server.url("/"), options);
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_EQ(result.body, "");
  EXPECT_NE(result.reason.find("timed out"), std::string::npos) << result.reason;
  // Closed only after the fetch so the queue stays full throughout it.
  for (const int fd : fillers) ::close(fd);
}

int RefusedPort() {
  // A port that was just free: nothing listens on it.
  RawServer probe(nullptr);
  // The probe closes its listener when it goes out of scope on return, leaving the port with
  // nothing listening.
  return probe.port();
}

TEST(HttpClientTest, UnusableAddressesGiveAnEmptyBlock) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/";
  struct Case {
    const char* name;
    std::string address;
  };
  const Case cases[] = {
      {"Empty", ""},
      {"NoScheme", "127.0.0.1:" + std::to_string(RefusedPort()) + "/page"},
      {"UnsupportedScheme", "ftp://127.0.0.1/file"},
      {"OnlyAFragment", "#anchor"},
      {"RefusedPort", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResult result = FetchHttp(c.address, ShortOptions());
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.body, "");
    EXPECT_FALSE(result.reason.empty());
  }
  // The wrapper turns the Failed result into an empty block.
  EXPECT_EQ(FetchBodyOrEmpty(refused), "");
}

TEST(HttpClientTest, DefaultOptionsAreSettable) {
  // Kept so the process-wide defaults can be put back for later tests.
  const HttpOptions saved = DefaultHttpOptions();
  EXPECT_GT(saved.connectTimeoutMs, 0);
  EXPECT_GT(saved.stallTimeoutMs, 0);

  RawServer server([&server](int fd, const std::string&) {
    SendAll(fd, "HTTP/1.0 200 OK\r\n\r\npart");
    server.holdUntilStopped();
  });
  SetDefaultHttpOptions(ShortOptions());
  // The wrapper takes its limits from the defaults, so only the shortened stall limit ends this
  // held connection, keeping the bytes so far.
  EXPECT_EQ(FetchBodyOrEmpty(server.url("/")), "part");  // ended by the shortened stall limit
  // Restores the saved defaults; leaving the short ones set would change every later test using
  // the wrapper.
  SetDefaultHttpOptions(saved);
  EXPECT_EQ(DefaultHttpOptions().stallTimeoutMs, saved.stallTimeoutMs);
}

}  // namespace
}  // namespace zedade
