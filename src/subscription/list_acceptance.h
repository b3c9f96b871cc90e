#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/lines_file.h"
#include "platform/minisign.h"

// Whether a subscribed line list is taken. A publisher signs the list with
// `minisign -S -t "zedade-lines <serial> <YYYY-MM-DD>"`; the program takes it only when the
// prehashed signature verifies with the subscription's key, the trusted comment has exactly that
// form, the date (UTC) is today or later, and the serial is above the last one taken from that
// subscription, or equal to it with the same bytes. So a forged, stale or rolled-back list never
// replaces a good one.
namespace zedade::subscription {

// A calendar date (UTC).
struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  auto operator<=>(const Date&) const = default;
};
// "YYYY-MM-DD" as a real calendar date; nothing otherwise.
std::optional<Date> ParseDate(std::string_view text);
std::string DateText(const Date& date);

// The bounds of a list: a list over either is refused whole.
inline constexpr size_t kMaxListBytes = 1024 * 1024;
inline constexpr size_t kMaxListLines = 500;
// A ".minisig" is four short lines; anything near this is not one.
inline constexpr size_t kMaxSignatureBytes = 8 * 1024;

// What the signed trusted comment says.
struct SignedFields {
  uint64_t serial = 0;
  Date expiry;
};
// "zedade-lines <serial> <YYYY-MM-DD>" exactly (single spaces, a decimal serial); nothing otherwise.
std::optional<SignedFields> ParseTrustedComment(std::string_view comment);
std::string TrustedCommentFor(const SignedFields& fields);

// The last list taken from a subscription: its serial and its bytes' hash (minisign::Prehash).
struct TakenList {
  uint64_t serial = 0;
  std::string hash;
};

struct ListCheckInput {
  std::string subscriptionName;  // UTF-8, for the refusal's words
  std::string_view list;         // the list's bytes
  std::string_view minisig;      // the ".minisig" text beside it
  minisign::PublicKey key;       // the subscription's key
  std::optional<TakenList> last;  // none when nothing was taken yet
  Date today;                     // UTC
};

enum class Refusal {
  None,
  ListTooLarge,         // over kMaxListBytes
  TooManyLines,         // more than kMaxListLines entries
  SignatureTooLarge,    // over kMaxSignatureBytes
  SignatureMalformed,   // not a ".minisig" text (cut short, garbage)
  LegacyAlgorithm,      // signed without the prehash
  OtherKey,             // made by another key than the subscription's
  BadSignature,         // not a signature of these bytes, or its comment was changed
  NotALinesComment,     // the trusted comment is not "zedade-lines <serial> <date>"
  Expired,              // the date has passed
  Older,                // the serial is below the last one taken
  SameSerialOtherBytes, // the last serial again, for other bytes
};

struct AcceptedList {
  SignedFields fields;
  std::string hash;          // minisign::Prehash of the list
  std::vector<Line> lines;   // the list's entries, parsed as the personal list
  std::vector<ConfigProblem> problems;  // entries skipped, as the personal list reports them
};

struct ListCheck {
  Refusal refusal = Refusal::None;
  std::string reason;  // UTF-8, Chinese: why it was refused; empty when taken
  std::optional<AcceptedList> accepted;
};

ListCheck CheckSubscribedList(const ListCheckInput& input);

// Why a list of the subscription `subscriptionName` is not used after `expiry` (UTF-8, Chinese).
std::string ExpiredText(const std::string& subscriptionName, const Date& expiry);

}  // namespace zedade::subscription
