#include "subscription/list_acceptance.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/ascii.h"

namespace zedade::subscription {
namespace {

constexpr std::string_view kCommentPrefix = "zedade-lines ";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// All of `text` as a decimal number without sign; nothing otherwise (or on overflow).
template <typename Number>
std::optional<Number> Decimal(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), ascii::IsDigit)) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(const std::string& name) { return "线路订阅「" + name + "」"; }

ListCheck Refused(Refusal refusal, std::string reason) { return {refusal, std::move(reason), std::nullopt}; }

}  // namespace

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Decimal<int>(text.substr(0, 4));
  const auto month = Decimal<int>(text.substr(5, 2));
  const auto day = Decimal<int>(text.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > DaysIn(*year, *month))
    return std::nullopt;
  return Date{*year, *month, *day};
}

std::string DateText(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<SignedFields> ParseTrustedComment(std::string_view comment) {
  if (!comment.starts_with(kCommentPrefix)) return std::nullopt;
  comment.remove_prefix(kCommentPrefix.size());
  const size_t space = comment.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto serial = Decimal<uint64_t>(comment.substr(0, space));
  const auto expiry = ParseDate(comment.substr(space + 1));
  if (!serial || !expiry) return std::nullopt;
  return SignedFields{*serial, *expiry};
}

std::string TrustedCommentFor(const SignedFields& fields) {
  return std::string(kCommentPrefix) + std::to_string(fields.serial) + " " + DateText(fields.expiry);
}

std::string ExpiredText(const std::string& subscriptionName, const Date& expiry) {
  return Quoted(subscriptionName) + "已过期（" + DateText(expiry) + "）";
}

ListCheck CheckSubscribedList(const ListCheckInput& input) {
  const std::string name = Quoted(input.subscriptionName);
  // The bounds come first: nothing over them is hashed or parsed.
  if (input.list.size() > kMaxListBytes) return Refused(Refusal::ListTooLarge, name + "的列表超过 1 MiB");
  if (input.minisig.size() > kMaxSignatureBytes) return Refused(Refusal::SignatureTooLarge, name + "的签名文件过大");

  const minisign::Verified verified = minisign::VerifyBytes(input.key, input.minisig, input.list);
  switch (verified.check) {
    case minisign::Check::Valid: break;
    case minisign::Check::Malformed:
    case minisign::Check::Unreadable:
      return Refused(Refusal::SignatureMalformed, name + "的签名文件不完整或不是签名");
    case minisign::Check::LegacyAlgorithm:
      return Refused(Refusal::LegacyAlgorithm, name + "的签名用的是不预先哈希的旧算法");
    case minisign::Check::OtherKey: return Refused(Refusal::OtherKey, name + "的签名不是订阅的密钥所签");
    case minisign::Check::FileMismatch:
    case minisign::Check::CommentForged: return Refused(Refusal::BadSignature, name + "的签名不对");
  }
  // The comment is read only now that the key's signature over it has verified.
  const std::optional<SignedFields> fields = ParseTrustedComment(verified.trustedComment);
  if (!fields) return Refused(Refusal::NotALinesComment, name + "的签名说明不是「zedade-lines 序号 日期」");
  if (fields->expiry < input.today) {
    return Refused(Refusal::Expired, ExpiredText(input.subscriptionName, fields->expiry));
  }
  const std::string hash = minisign::Prehash(input.list);
  if (input.last && fields->serial < input.last->serial) {
    return Refused(Refusal::Older, name + "比已有的旧（序号 " + std::to_string(fields->serial) + " < " +
                                       std::to_string(input.last->serial) + "）");
  }
  if (input.last && fields->serial == input.last->serial && hash != input.last->hash) {
    return Refused(Refusal::SameSerialOtherBytes,
                   name + "与已有的序号相同（" + std::to_string(fields->serial) + "）而内容不同");
  }
  LinesFile parsed = LinesFromText(input.subscriptionName, input.list);
  if (parsed.lines.size() > kMaxListLines) {
    return Refused(Refusal::TooManyLines, name + "的列表超过 " + std::to_string(kMaxListLines) + " 条线路（" +
                                              std::to_string(parsed.lines.size()) + " 条）");
  }
  for (Line& line : parsed.lines) line.entry.reset();  // not lines of a file the person edits
  return {Refusal::None, {}, AcceptedList{*fields, hash, std::move(parsed.lines), std::move(parsed.problems)}};
}

}  // namespace zedade::subscription
