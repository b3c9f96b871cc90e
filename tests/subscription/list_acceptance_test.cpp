/*
 * These tests cover CheckSubscribedList, which decides whether a downloaded line list and its
 * minisign signature may be taken. Each case signs a list under a trusted comment of the form
 * "zedade-lines <serial> <expiry>". It then passes the subscription name, list bytes, signature,
 * public key, the last taken list (serial and prehash) and today's date, and compares the kind of
 * refusal and, where given, the reason text. Further tests check what an accepted list carries and
 * how strictly dates and comments are parsed.
 */
#include "subscription/list_acceptance.h"

#include <gtest/gtest.h>

#include "test_update_key.h"
#include "update_signer.h"

namespace zedade::subscription {
namespace {

using standin::SignMinisig;

// The fixed day makes the expiry cases exact: 2026-11-30 lies before it, and "ExpiresToday" signs
// this very date, which is accepted.
const Date kToday{2026, 12, 13};

std::string ListOf(int lines) {
  std::string list = "# lines of the stand-in publisher\n";
  for (int i = 1; i <= lines; ++i) list += "线路" + std::to_string(i) + " = http://127.0.0.1:9/p" + std::to_string(i) + "?url=\n";
  return list;
}

TEST(ListAcceptanceTest, TakesOnlyASignedCurrentNewerList) {
  const standin::SecretKey key = *standin::ParseSecretKey(standin::kTestLinesSecretKey);
  const standin::SecretKey other = *standin::ParseSecretKey(standin::kOtherSecretKey);
  const minisign::PublicKey publicKey = *minisign::ParsePublicKey(standin::kTestLinesPublicKey);
  const std::string list = ListOf(3);
  // The good signature carries serial 43, one above taken42, and an expiry after kToday.
  const std::string good = SignMinisig(key, list, "zedade-lines 43 2027-01-31");
  // taken42 hashes unrelated text, so only its serial matters. taken43 has the list's own hash,
  // which is why the same serial with the same bytes is accepted.
  const TakenList taken42{42, minisign::Prehash("the list of serial 42")};
  const TakenList taken43{43, minisign::Prehash(list)};
  // The list is padded with '#' to exactly kMaxListBytes + 1 bytes. For a 100-byte list, that
  // means kMaxListBytes - 99 leading '#'. Its substr(1) is exactly kMaxListBytes long and is
  // accepted, so the limit is inclusive.
  const std::string tooLong = std::string(kMaxListBytes + 1 - list.size(), '#') + list;
  // 501 entry lines, one more than the count the "Over500Lines" case is refused for.
  const std::string tooMany = ListOf(501);
  struct Case {
    const char* name;
    std::string list;
    std::string minisig;
    std::optional<TakenList> last;
    Refusal refusal;
    // Left empty when the case does not check the reason text.
    std::string reason = {};
  };
  const Case cases[] = {
      {"Good", list, good, taken42, Refusal::None},
      {"GoodFirstTaken", list, good, std::nullopt, Refusal::None},
      {"OtherKey", list, SignMinisig(other, list, "zedade-lines 43 2027-01-31"), taken42, Refusal::OtherKey},
      {"SignatureOfOtherBytes", list + "x = http://127.0.0.1:9/x?url=\n", good, taken42, Refusal::BadSignature,
       "线路订阅「公共线路」的签名不对"},
      {"CommentChanged", list, [&] {
         std::string text = good;
         // Changes the serial inside the signed trusted comment. The list signature still matches
         // the bytes, but the comment has its own signature, so this is refused as a bad
         // signature.
         text.replace(text.find("43 2027"), 2, "44");
         return text;
       }(), taken42, Refusal::BadSignature},
      {"LegacyAlgorithm", list,
       SignMinisig(key, list, "zedade-lines 43 2027-01-31", standin::SignatureAlgorithm::Legacy), taken42,
       Refusal::LegacyAlgorithm},
      {"UpdateComment", list, SignMinisig(key, list, "zedade-update 1.3"), taken42, Refusal::NotALinesComment},
      {"CommentWithoutDate", list, SignMinisig(key, list, "zedade-lines 43"), taken42, Refusal::NotALinesComment},
      {"CommentNotADate", list, SignMinisig(key, list, "zedade-lines 43 2027-02-30"), taken42,
       Refusal::NotALinesComment},
      {"CommentSignedSerial", list, SignMinisig(key, list, "zedade-lines +43 2027-01-31"), taken42,
       Refusal::NotALinesComment},
      {"CommentTrailingSpace", list, SignMinisig(key, list, "zedade-lines 43 2027-01-31 "), taken42,
       Refusal::NotALinesComment},
      {"Expired", list, SignMinisig(key, list, "zedade-lines 43 2026-11-30"), taken42, Refusal::Expired,
       "线路订阅「公共线路」已过期（2026-11-30）"},
      {"ExpiresToday", list, SignMinisig(key, list, "zedade-lines 43 2026-12-13"), taken42, Refusal::None},
      {"LowerSerial", list, SignMinisig(key, list, "zedade-lines 41 2027-01-31"), taken42, Refusal::Older,
       "线路订阅「公共线路」比已有的旧（序号 41 < 42）"},
      {"EqualSerialOtherBytes", list, SignMinisig(key, list, "zedade-lines 42 2027-01-31"), taken42,
       Refusal::SameSerialOtherBytes},
      {"EqualSerialSameBytes", list, good, taken43, Refusal::None},
      {"TruncatedSignature", list, good.substr(0, good.size() / 2), taken42, Refusal::SignatureMalformed},
      {"HugeSignature", list, std::string(4 << 20, 'A'), taken42, Refusal::SignatureTooLarge},
      {"GarbageSignature", list, "<html>not found</html>\n", taken42, Refusal::SignatureMalformed},
      {"ListOver1MiB", tooLong, SignMinisig(key, tooLong, "zedade-lines 43 2027-01-31"), taken42,
       Refusal::ListTooLarge},
      {"ListAt1MiB", tooLong.substr(1), SignMinisig(key, tooLong.substr(1), "zedade-lines 43 2027-01-31"), taken42,
       Refusal::None},
      {"Over500Lines", tooMany, SignMinisig(key, tooMany, "zedade-lines 43 2027-01-31"), taken42,
       Refusal::TooManyLines},
  };
  for (const Case& c : cases) {
    // For every case, an accepted list and an empty reason appear exactly when the expected
    // refusal is None.
    const ListCheck check = CheckSubscribedList({"公共线路", c.list, c.minisig, publicKey, c.last, kToday});
    EXPECT_EQ(check.refusal, c.refusal) << c.name << ": " << check.reason;
    EXPECT_EQ(check.accepted.has_value(), c.refusal == Refusal::None) << c.name;
    EXPECT_EQ(check.reason.empty(), c.refusal == Refusal::None) << c.name;
    if (!c.reason.empty()) {
      EXPECT_EQ(check.reason, c.reason) << c.name;
    }
  }
}

TEST(ListAcceptanceTest, ATakenListCarriesItsFieldsLinesAndHash) {
  const standin::SecretKey key = *standin::ParseSecretKey(standin::kTestLinesSecretKey);
  const std::string list = ListOf(2) + "not a line\n";
  const ListCheck check =
      CheckSubscribedList({"公共线路", list, SignMinisig(key, list, "zedade-lines 7 2027-01-31"),
                           *minisign::ParsePublicKey(standin::kTestLinesPublicKey), std::nullopt, kToday});
  ASSERT_TRUE(check.accepted) << check.reason;
  EXPECT_EQ(check.accepted->fields.serial, 7u);
  EXPECT_EQ(DateText(check.accepted->fields.expiry), "2027-01-31");
  // The hash is the prehash of the whole list text, the same value the next check compares against
  // as the last taken list.
  EXPECT_EQ(check.accepted->hash, minisign::Prehash(list));
  ASSERT_EQ(check.accepted->lines.size(), 2u);
  EXPECT_EQ(check.accepted->lines[1].name, "线路2");
  EXPECT_EQ(check.accepted->lines[1].address, "http://127.0.0.1:9/p2?url=");
  ASSERT_EQ(check.accepted->problems.size(), 1u);
  EXPECT_EQ(check.accepted->problems[0].line, 4);
}

TEST(ListAcceptanceTest, DatesAndCommentsAreReadExactly) {
  struct Case {
    const char* text;
    std::optional<Date> date;
  };
  const Case dates[] = {
      {"2027-01-31", Date{2027, 1, 31}}, {"2028-02-29", Date{2028, 2, 29}}, {"2027-02-29", std::nullopt},
      {"2100-02-29", std::nullopt},      {"2027-13-01", std::nullopt},      {"2027-1-31", std::nullopt},
      {"2027-01-31Z", std::nullopt},     {"2027/01/31", std::nullopt},      {"２０２７-01-31", std::nullopt},
  };
  // Dates must be ASCII YYYY-MM-DD with two-digit month and day and a real calendar day. 2028 is a
  // leap year; 2100 is not, being divisible by 100 but not 400.
  for (const Case& c : dates) EXPECT_EQ(ParseDate(c.text), c.date) << c.text;
  // The largest 64-bit serial round-trips through the comment, while one more is refused.
  const SignedFields fields{18446744073709551615u, {2027, 1, 31}};
  EXPECT_EQ(TrustedCommentFor(fields), "zedade-lines 18446744073709551615 2027-01-31");
  const auto parsed = ParseTrustedComment(TrustedCommentFor(fields));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->serial, fields.serial);
  EXPECT_FALSE(ParseTrustedComment("zedade-lines 18446744073709551616 2027-01-31")) << "a serial past 64 bits";
  // Only a single space separates the comment's fields.
  EXPECT_FALSE(ParseTrustedComment("zedade-lines  43 2027-01-31"));
}

}  // namespace
}  // namespace zedade::subscription
