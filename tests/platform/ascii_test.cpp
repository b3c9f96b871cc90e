#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zedade::ascii {
namespace {

TEST(AsciiTest, ParseDecimal) {
  struct Case {
    const char* name;
    std::string text;
    size_t maxDigits;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {"Zero", "0", 18, 0},
      {"LeadingZeros", "007", 18, 7},
      {"LongestAllowed", "999999999999999999", 18, 999999999999999999ULL},
      {"OneDigitTooMany", "1000000000000000000", 18, std::nullopt},
      {"NineDigitLimit", "123456789", 9, 123456789},
      {"NineDigitLimitExceeded", "1234567890", 9, std::nullopt},
      {"NineteenDigits", "9999999999999999999", 19, 9999999999999999999ULL},
      {"LimitAboveNineteenRefused", "1", 20, std::nullopt},
      {"Empty", "", 18, std::nullopt},
      {"Sign", "+5", 18, std::nullopt},
      {"Minus", "-5", 18, std::nullopt},
      {"Space", " 5", 18, std::nullopt},
      {"TrailingSpace", "5 ", 18, std::nullopt},
      {"Hex", "0x10", 18, std::nullopt},
      {"Nul", std::string("5\0", 2), 18, std::nullopt},
      {"NonAsciiDigit", "\xEF\xBC\x95", 18, std::nullopt},  // fullwidth five
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, c.maxDigits), c.expected) << c.name;
}

TEST(AsciiTest, Trimmed) {
  struct Case {
    const char* name;
    const char* text;
    const char* front;
    const char* back;
    const char* expected;
  };
  const Case cases[] = {
      {"BothEnds", " \tvalue \t", " \t", " \t", "value"},
      {"InnerKept", "  a b  ", " ", " ", "a b"},
      {"BackOnlyCharsStayInFront", "\r\nvalue\r\n", " \t", " \t\r\n", "\r\nvalue"},
      {"AllTrimmed", " \t \r", " \t", " \t\r\n", ""},
      {"Empty", "", " ", " ", ""},
      {"NothingToTrim", "value", " \t", " \t", "value"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trimmed(c.text, c.front, c.back), c.expected) << c.name;
}

TEST(AsciiTest, CaseBlindComparison) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
    bool aStartsWithB;
  };
  const Case cases[] = {
      {"Same", "Content-Length", "content-length", true, true},
      {"Prefix", "HTTP/1.1 200", "http/", false, true},
      {"Longer", "bytes", "bytes ", false, false},
      {"LettersOnly", "[", "{", false, false},  // 0x5B and 0x7B differ by the case bit
      {"NonAsciiNotFolded", "\xC0", "\xE0", false, false},
      {"Empty", "", "", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(StartsWithIgnoringCase(c.a, c.b), c.aStartsWithB) << c.name;
  }
}

}  // namespace
}  // namespace zedade::ascii
