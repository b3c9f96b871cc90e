#include "subscription/subscription_copy.h"

#include <charconv>
#include <cstdlib>

#include "config/user_config.h"
#include "config/user_file.h"
#include "platform/atomic_file.h"
#include "platform/minisign.h"

namespace zedade::subscription {
namespace {

// Room for its three short lines, and no more.
constexpr size_t kMaxTakenBytes = 1024;

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The value after "<key> " on its own line of `text`; empty when there is none.
std::string_view ValueOf(std::string_view text, std::string_view key) {
  const std::string prefix = std::string(key) + " ";
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.starts_with(prefix)) return line.substr(prefix.size());
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return {};
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string CopyFolder(const char* xdgStateHome, const char* home) {
  const std::string folder = UserStateFolder(xdgStateHome, home);
  return folder.empty() ? "" : folder + "/subscriptions";
}

std::string CopyFolder() { return CopyFolder(std::getenv("XDG_STATE_HOME"), HomeFolder().c_str()); }

CopyFiles CopyFilesOf(const std::string& folder, const Subscription& subscription) {
  const std::string id = Hex(minisign::Prehash(subscription.name + '\n' + subscription.publicKey).substr(0, 8));
  const std::string stem = folder + "/" + id;
  return {stem + ".list", stem + ".list.minisig", stem + ".taken"};
}

StoredCopy ReadCopy(const std::string& folder, const Subscription& subscription, const Date& today) {
  StoredCopy copy;
  const CopyFiles files = CopyFilesOf(folder, subscription);
  const UserFileRead taken = ReadUserFile(files.taken, kMaxTakenBytes);
  if (taken.state == ConfigFileState::Read) {
    const auto serial = NumberOf<uint64_t>(ValueOf(taken.bytes, "serial"));
    const auto hash = minisign::FromBase64(ValueOf(taken.bytes, "hash"));
    if (serial && hash) copy.last = TakenList{*serial, *hash};
    copy.takenAt = NumberOf<int64_t>(ValueOf(taken.bytes, "at")).value_or(0);
  }
  const UserFileRead list = ReadUserFile(files.list, kMaxListBytes);
  const UserFileRead minisig = ReadUserFile(files.minisig, kMaxSignatureBytes);
  if (list.state == ConfigFileState::NotFound && minisig.state == ConfigFileState::NotFound) return copy;
  const std::optional<minisign::PublicKey> key = minisign::ParsePublicKey(subscription.publicKey);
  const std::string spoilt = "线路订阅「" + subscription.name + "」保存的副本已被改动或损坏，不再使用";
  if (!key || list.state != ConfigFileState::Read || minisig.state != ConfigFileState::Read) {
    copy.problem = spoilt;
    return copy;
  }
  ListCheck check = CheckSubscribedList({subscription.name, list.bytes, minisig.bytes, *key, copy.last, today});
  if (check.accepted) {
    copy.list = std::move(check.accepted);
    if (!copy.last) copy.last = TakenList{copy.list->fields.serial, copy.list->hash};
  } else {
    copy.problem = check.refusal == Refusal::Expired ? check.reason : spoilt;
  }
  return copy;
}

std::optional<std::string> WriteCopy(const std::string& folder, const Subscription& subscription,
                                     std::string_view list, std::string_view minisig, const AcceptedList& accepted,
                                     int64_t takenAt) {
  const CopyFiles files = CopyFilesOf(folder, subscription);
  // What was taken goes last: a crash before it leaves a copy that the rule still checks.
  if (auto failed = WriteFileAtomically(files.list, list)) return failed;
  if (auto failed = WriteFileAtomically(files.minisig, minisig)) return failed;
  const std::string takenText = "serial " + std::to_string(accepted.fields.serial) + "\nhash " +
                                minisign::Base64(accepted.hash) + "\nat " + std::to_string(takenAt) + "\n";
  return WriteFileAtomically(files.taken, takenText);
}

}  // namespace zedade::subscription
