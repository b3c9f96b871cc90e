#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/user_config.h"

namespace zedade {

struct Addresses;

// A line list a publisher keeps and signs: where it is fetched from and the key it must be signed
// with. `<address>.minisig` beside it is its signature (subscription/list_acceptance.h).
struct Subscription {
  std::string name;       // UTF-8, shown in the line menu and window
  std::string address;    // http:// or https://
  std::string publicKey;  // the base64 line of the publisher's minisign ".pub" file

  bool operator==(const Subscription&) const = default;
};

// The user's subscriptions, $XDG_CONFIG_HOME/zedade/subscriptions.conf: one
// "name = <address> <minisign public key line>" a line, '#' comments, UTF-8. A bad line is a
// problem (file, line, name, reason) and is skipped: a bad address or key, a name given again (the
// built-in subscription's name included), more than kMaxSubscriptions in all.
struct SubscriptionsFile : FileProblems {  // its problems: bad lines, each skipped
  ConfigFileState state = ConfigFileState::NotFound;
  std::vector<Subscription> subscriptions;  // every one in use: the built-in one first, then the file's
};

inline constexpr size_t kMaxSubscriptions = 8;
inline constexpr size_t kMaxSubscriptionsFileBytes = 1024 * 1024;

// The name of the subscription a release builds in (ZEDADE_LINES_URL, ZEDADE_LINES_PUBLIC_KEY).
inline constexpr char kBuiltInSubscriptionName[] = "公共线路";

// The subscription built into the program, or none when either of its rows is empty (or the key
// is no minisign key line).
std::optional<Subscription> BuiltInSubscription(const Addresses& addresses);

std::string UserSubscriptionsPath();
// `name` stands for the file in problems (reported as the personal list's: LinesProblemMessage).
SubscriptionsFile SubscriptionsFromText(const std::string& name, std::string_view text,
                                        const std::optional<Subscription>& builtIn = std::nullopt);
// A missing file is the built-in subscription alone; one larger than kMaxSubscriptionsFileBytes,
// or unreadable, is one problem and the built-in subscription alone.
SubscriptionsFile ReadSubscriptionsFile(const std::string& path,
                                        const std::optional<Subscription>& builtIn = std::nullopt);

}  // namespace zedade
