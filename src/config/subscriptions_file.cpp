/*
 * Turns the user's subscriptions file into the list of subscriptions in use, with the build's own
 * subscription, when it has a valid one, always first. BuiltInSubscription checks the build's
 * lines address and key with the same test a file line gets. ReadSubscriptionsFile reads the file
 * with its byte bound and hands the text to SubscriptionsFromText, or keeps the built-in
 * subscription alone. SubscriptionsFromText checks each "name = address key" line in turn and
 * records each bad line as a problem while skipping it.
 */
#include "config/subscriptions_file.h"

#include <set>

#include "config/addresses.h"
#include "config/lines_file.h"
#include "config/setting_check.h"
#include "config/text_lines.h"
#include "config/user_file.h"
#include "platform/minisign.h"

namespace zedade {
namespace {

// Why `address` and `key` do not make a subscription, or nothing.
std::optional<std::string> ProblemWithSource(std::string_view address, std::string_view key) {
  if (auto problem = ProblemWithValue(SettingKind::Url, address)) return "not a valid address: " + *problem;
  // The key is the base64 line alone; minisign::ParsePublicKey decides whether it is one.
  if (!minisign::ParsePublicKey(key)) return "not a minisign public key (the second line of its .pub file)";
  return std::nullopt;
}

}  // namespace

std::optional<Subscription> BuiltInSubscription(const Addresses& addresses) {
  // Either row left empty means the build has no subscription, before any check is made.
  if (addresses.linesUrl.empty() || addresses.linesPublicKey.empty()) return std::nullopt;
  // A built-in address or key that fails the check is dropped without a problem, so the list then
  // starts with the file's lines.
  if (ProblemWithSource(addresses.linesUrl, addresses.linesPublicKey)) return std::nullopt;
  return Subscription{kBuiltInSubscriptionName, addresses.linesUrl, addresses.linesPublicKey};
}

std::string UserSubscriptionsPath() { return UserFilePath("subscriptions.conf"); }

SubscriptionsFile SubscriptionsFromText(const std::string& name, std::string_view text,
                                        const std::optional<Subscription>& builtIn) {
  SubscriptionsFile file;
  file.file = name;
  file.state = ConfigFileState::Read;
  if (builtIn) file.subscriptions.push_back(*builtIn);
  // std::less<> lets contains() take the string_view name without building a string. The built-in
  // name is reserved here, so a file line using it is reported as given again.
  std::set<std::string, std::less<>> names;
  if (builtIn) names.insert(builtIn->name);
  for (TextLines lines(text); lines.next();) {
    const int lineNumber = lines.number();
    const std::string_view line = lines.trimmed();
    if (line.empty() || line.front() == '#') continue;
    // Every reason ends in "; the line is skipped"; addProblem lists only the first
    // kMaxListedProblems and counts the rest.
    const auto report = [&](std::string_view key, std::string reason) {
      file.addProblem({name, lineNumber, std::string(key), std::move(reason) + "; the line is skipped"});
    };
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report("", "not a \"name = address key\" line");
      continue;
    }
    const std::string_view subscriptionName = TrimmedSpace(line.substr(0, equals));
    const std::string_view rest = TrimmedSpace(line.substr(equals + 1));
    const size_t space = rest.find_first_of(" \t");
    const std::string_view address = rest.substr(0, space);
    const std::string_view key = space == std::string_view::npos ? std::string_view() : TrimmedSpace(rest.substr(space));
    // The checks run in this order, so a line with a bad name and a bad address reports only the
    // name.
    if (auto problem = ProblemWithLineName(subscriptionName)) {
      report(subscriptionName, *problem);
    } else if (auto problem = ProblemWithSource(address, key)) {
      report(subscriptionName, *problem);
    } else if (names.contains(subscriptionName)) {
      report(subscriptionName, "the name is given again");
    } else if (file.subscriptions.size() >= kMaxSubscriptions) {
      report(subscriptionName, "more than " + std::to_string(kMaxSubscriptions) + " subscriptions");
    } else {
      // A name is reserved only once its line is taken, so a later valid line may use the name of
      // a rejected one.
      names.emplace(subscriptionName);
      file.subscriptions.push_back({std::string(subscriptionName), std::string(address), std::string(key)});
    }
  }
  return file;
}

SubscriptionsFile ReadSubscriptionsFile(const std::string& path, const std::optional<Subscription>& builtIn) {
  const UserFileRead read = ReadUserFile(path, kMaxSubscriptionsFileBytes);
  if (read.state == ConfigFileState::Read) return SubscriptionsFromText(path, read.bytes, builtIn);
  SubscriptionsFile file;
  file.file = path;
  file.state = read.state;
  if (builtIn) file.subscriptions.push_back(*builtIn);
  // ReadUserFile reports a file over the bound as Unreadable as well, so this one problem covers
  // both cases; a missing file (NotFound) adds none.
  if (read.state == ConfigFileState::Unreadable) {
    file.problems.push_back({path, 0, "", read.error + "; no subscription of the file is used"});
  }
  return file;
}

}  // namespace zedade
