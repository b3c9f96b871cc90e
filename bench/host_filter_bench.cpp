// The request filter's cost per request with 50,000 blocked hosts: HostFilter::blockedBy (the
// host and each parent domain) beside a plain std::unordered_set lookup of the whole host, which
// finds no subdomain. Each request is timed alone (the clock's own cost is shown as a third
// contender); the contenders' order rotates from round to round; every answer is checked against
// the known one before a round counts, and a failed or overlong round is shown as FAILED and left
// out of every figure. Memory: the bytes the heap holds for each structure (mallinfo2).
//
//   host_filter_bench [rounds=5] [requests=200000]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host_filter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlockedHosts = 50000;
constexpr auto kRoundLimit = std::chrono::seconds(60);

struct Request {
  std::string host;
  bool blocked;        // by the host or a parent domain
  bool exactlyListed;  // the whole host is on the list
};

std::string randomLabel(std::mt19937& random, int minLength, int maxLength) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> length(minLength, maxLength), pick(0, 35);
  std::string label(static_cast<size_t>(length(random)), 'a');
  for (char& c : label) c = kChars[pick(random)];
  return label;
}

std::vector<std::string> blockedHosts(std::mt19937& random) {
  static const char* kEndings[] = {"com", "net", "cn", "org", "xyz", "top", "com.cn"};
  std::vector<std::string> hosts;
  std::unordered_set<std::string> seen;
  while (static_cast<int>(hosts.size()) < kBlockedHosts) {
    std::string host = randomLabel(random, 3, 12) + "." + kEndings[random() % 7];
    if (random() % 3 == 0) host = randomLabel(random, 2, 6) + "." + host;
    if (seen.insert(host).second) hosts.push_back(host);
  }
  return hosts;
}

// A quarter listed hosts, a quarter their subdomains, half hosts that are not blocked.
std::vector<Request> requests(std::mt19937& random, const std::vector<std::string>& blocked, int count) {
  const std::unordered_set<std::string> listed(blocked.begin(), blocked.end());
  std::vector<Request> out;
  while (static_cast<int>(out.size()) < count) {
    const std::string& some = blocked[random() % blocked.size()];
    switch (random() % 4) {
      case 0: out.push_back({some, true, true}); break;
      case 1: out.push_back({randomLabel(random, 1, 8) + ".cdn." + some, true, false}); break;
      default: {
        std::string host = "www." + randomLabel(random, 4, 14) + ".example.com";
        const bool clash =
            listed.count(host) || listed.count(host.substr(4)) || listed.count("example.com") || listed.count("com");
        if (!clash) out.push_back({host, false, false});
      }
    }
  }
  return out;
}

size_t heapBytes() { return mallinfo2().uordblks; }

struct Figures {
  double median = 0;
  double p99 = 0;
};

// Times each lookup alone; nothing when an answer is wrong or the round runs too long.
std::optional<Figures> timeEach(const std::vector<Request>& work, const std::function<bool(const Request&)>& expected,
                                const std::function<bool(const std::string&)>& lookup, std::string& failure) {
  std::vector<double> nanoseconds;
  nanoseconds.reserve(work.size());
  const auto deadline = Clock::now() + kRoundLimit;
  for (const Request& request : work) {
    const auto start = Clock::now();
    const bool blocked = lookup(request.host);
    const auto end = Clock::now();
    if (blocked != expected(request)) {
      failure = "wrong answer for " + request.host;
      return std::nullopt;
    }
    nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    if (end > deadline) {
      failure = "round took longer than its limit";
      return std::nullopt;
    }
  }
  std::sort(nanoseconds.begin(), nanoseconds.end());
  return Figures{nanoseconds[nanoseconds.size() / 2], nanoseconds[nanoseconds.size() * 99 / 100]};
}

std::string minMedianMax(std::vector<double> values) {
  if (values.empty()) return "no round";
  std::sort(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", values.front(), values[values.size() / 2], values.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int count = argc > 2 ? std::atoi(argv[2]) : 200000;
  std::mt19937 random(20261212);
  const std::vector<std::string> blocked = blockedHosts(random);
  const std::vector<Request> work = requests(random, blocked, count);

  size_t before = heapBytes();
  zedade::HostFilter filter;
  for (const std::string& host : blocked) filter.add(host, zedade::HostList::EasyList);
  const size_t filterBytes = heapBytes() - before;
  before = heapBytes();
  std::unordered_set<std::string> plain(blocked.begin(), blocked.end());
  const size_t plainBytes = heapBytes() - before;

  struct Contender {
    std::string name;
    std::function<bool(const std::string&)> lookup;
    std::function<bool(const Request&)> expected;  // the answer this contender must give
  };
  const std::vector<Contender> contenders = {
      {"HostFilter", [&](const std::string& host) { return filter.blockedBy(host).has_value(); },
       [](const Request& r) { return r.blocked; }},
      {"unordered_set", [&](const std::string& host) { return plain.count(host) > 0; },
       [](const Request& r) { return r.exactlyListed; }},
      {"clock alone", [](const std::string&) { return false; }, [](const Request&) { return false; }},
  };

  std::printf("%d blocked hosts, %zu requests a round (%d rounds)\n", kBlockedHosts, work.size(), rounds);
  std::printf("heap held: HostFilter %.1f MiB, unordered_set %.1f MiB\n", filterBytes / 1048576.0,
              plainBytes / 1048576.0);
  std::map<std::string, std::vector<std::optional<Figures>>> results;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < contenders.size(); ++k) {
      const Contender& c = contenders[(k + static_cast<size_t>(round)) % contenders.size()];
      // Each answer is checked against the one this contender must give: a wrong one fails the round.
      std::string failure;
      const std::optional<Figures> figures = timeEach(work, c.expected, c.lookup, failure);
      if (!figures) {
        std::printf("round %d %s: FAILED (%s)\n", round + 1, c.name.c_str(), failure.c_str());
        ++failed;
      } else {
        std::printf("round %d %-13s median %6.1f ns  p99 %7.1f ns\n", round + 1, c.name.c_str(), figures->median,
                    figures->p99);
      }
      results[c.name].push_back(figures);
    }
  }
  for (const char* unit : {"median", "p99"}) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const auto& ours = results["HostFilter"][static_cast<size_t>(round)];
      const auto& plainRound = results["unordered_set"][static_cast<size_t>(round)];
      if (!ours || !plainRound) continue;
      ratios.push_back(std::string(unit) == "median" ? ours->median / plainRound->median : ours->p99 / plainRound->p99);
    }
    std::printf("per-round ratio HostFilter / unordered_set, %s (min / median / max): %s\n", unit,
                minMedianMax(ratios).c_str());
  }
  return failed == 0 ? 0 : 1;
}
