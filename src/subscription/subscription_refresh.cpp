#include "subscription/subscription_refresh.h"

#include <time.h>

#include "subscription/subscription_copy.h"

namespace zedade::subscription {
namespace {

std::string Quoted(const Subscription& subscription) { return "线路订阅「" + subscription.name + "」"; }

// Why a fetch gave nothing to check, or nothing when its body is the server's whole answer.
std::optional<std::string> FetchProblem(const HttpResult& result, const std::string& what) {
  if (result.outcome == HttpResult::Outcome::Failed) return what + "取不到（连不上或超时）";
  if (result.status != 200) return what + "取不到（HTTP " + std::to_string(result.status) + "）";
  // A body cut at its limit goes on to the rule, which refuses it for its size.
  if (result.outcome == HttpResult::Outcome::Partial && !result.cutAtLimit) return what + "没有完整取到（中断或超时）";
  return std::nullopt;
}

std::string LocalTimeText(int64_t seconds) {
  const time_t time = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&time, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The state the kept copy gives, before any update.
SubscriptionState StateOf(const Subscription& subscription, const StoredCopy& copy) {
  SubscriptionState state;
  state.subscription = subscription;
  state.list = copy.list;
  state.takenAt = state.list ? copy.takenAt : 0;
  state.copyProblem = copy.problem;
  return state;
}

}  // namespace

Date UtcDate(int64_t now) {
  const time_t time = static_cast<time_t>(now);
  tm utc{};
  gmtime_r(&time, &utc);
  return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

SubscriptionState LoadSubscription(const Subscription& subscription, const std::string& copyFolder,
                                   const Date& today) {
  return StateOf(subscription, ReadCopy(copyFolder, subscription, today));
}

HttpOptions SubscriptionFetchOptions() {
  HttpOptions options = DefaultHttpOptions();
  options.maxBodyBytes = kMaxListBytes + 1;
  return options;
}

SubscriptionState RefreshSubscription(const Subscription& subscription, const std::string& copyFolder,
                                      const Date& today, int64_t now, const HttpOptions& options) {
  // The copy is read again: it holds the mark (serial, hash) that the new list must reach.
  const StoredCopy copy = ReadCopy(copyFolder, subscription, today);
  SubscriptionState state = StateOf(subscription, copy);
  state.lastTry = now;

  const std::string name = Quoted(subscription);
  const std::optional<minisign::PublicKey> key = minisign::ParsePublicKey(subscription.publicKey);
  if (!key) {
    state.lastProblem = name + "的公钥不是 minisign 公钥";
    return state;
  }
  const HttpResult list = FetchHttp(subscription.address, options);
  if (auto problem = FetchProblem(list, name + "的列表")) {
    state.lastProblem = *problem;
    return state;
  }
  HttpOptions signatureOptions = options;
  signatureOptions.maxBodyBytes = kMaxSignatureBytes + 1;
  const HttpResult minisig = FetchHttp(subscription.address + ".minisig", signatureOptions);
  if (auto problem = FetchProblem(minisig, name + "的签名")) {
    state.lastProblem = *problem;
    return state;
  }
  ListCheck check = CheckSubscribedList({subscription.name, list.body, minisig.body, *key, copy.last, today});
  if (!check.accepted) {
    state.lastProblem = std::move(check.reason);
    return state;
  }
  if (WriteCopy(copyFolder, subscription, list.body, minisig.body, *check.accepted, now)) {
    state.lastProblem = name + "已更新，但保存副本失败";
  }
  state.list = std::move(check.accepted);
  state.takenAt = now;
  state.copyProblem.clear();
  return state;
}

std::string StatusLine(const SubscriptionState& state) {
  if (state.lastTry == 0) return "尚未更新";
  std::string line = "上次更新：" + LocalTimeText(state.lastTry);
  return line + (state.lastProblem.empty() ? "，成功" : "，失败：" + state.lastProblem);
}

std::string ListLine(const SubscriptionState& state, const Date& today) {
  if (!state.list) return state.copyProblem.empty() ? "还没有取得列表" : state.copyProblem + "，没有可用的线路";
  const SignedFields& fields = state.list->fields;
  std::string line = "序号 " + std::to_string(fields.serial);
  line += fields.expiry < today ? "，已过期（" + DateText(fields.expiry) + "）" : "，有效期至 " + DateText(fields.expiry);
  if (state.takenAt != 0) line += "，取得于 " + LocalTimeText(state.takenAt);
  return line + "，" + std::to_string(state.list->lines.size()) + " 条线路";
}

}  // namespace zedade::subscription
