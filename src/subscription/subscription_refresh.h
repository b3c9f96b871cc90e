#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/subscriptions_file.h"
#include "platform/http_client.h"
#include "subscription/list_acceptance.h"

namespace zedade::subscription {

// What the program knows of one subscription: the lines in use and how the last update went.
struct SubscriptionState {
  Subscription subscription;
  std::optional<AcceptedList> list;  // the lines in use (serial, expiry, lines); none: no good list
  int64_t takenAt = 0;               // when the list in use was taken (seconds since the epoch); 0: never
  int64_t lastTry = 0;               // when the last update ended; 0: not tried while running
  std::string lastProblem;           // UTF-8, Chinese: why the last update took nothing; empty: it took
  std::string copyProblem;           // UTF-8, Chinese: why the kept copy is not used (edited, expired)
};

// The state from the kept copy alone (at start, before anything is fetched).
SubscriptionState LoadSubscription(const Subscription& subscription, const std::string& copyFolder,
                                   const Date& today);

// The limits of the two fetches: a list past kMaxListBytes or a signature past
// kMaxSignatureBytes is cut one byte past its bound, and the rule refuses it.
HttpOptions SubscriptionFetchOptions();

// Fetches `<address>` and `<address>.minisig`, applies the rule against the kept copy, keeps what
// it takes as the new copy, and gives the new state: the new list, or the kept copy's with the
// reason. Blocks on the network: call it off the UI thread. Thread-safe for different subscriptions.
SubscriptionState RefreshSubscription(const Subscription& subscription, const std::string& copyFolder,
                                      const Date& today, int64_t now, const HttpOptions& options);

// The line window's line for a state: "上次更新：2026-12-13 11:40，失败：…" (local time), or
// "上次更新：…，成功", or "尚未更新".
std::string StatusLine(const SubscriptionState& state);

// The line window's line for the list in use: "序号 43，有效期至 2027-01-31，取得于 2026-12-13 11:40，
// 2 条线路"; when that date has passed by `today`, that it has expired; with no list, why the kept
// copy is not used, or that none was taken yet.
std::string ListLine(const SubscriptionState& state, const Date& today);

// Today's date in UTC at `now` (seconds since the epoch).
Date UtcDate(int64_t now);

}  // namespace zedade::subscription
