/*
 * Checks that ShownName wraps a name in a first-strong isolate, U+2068 to U+2069, and rewrites
 * anything inside that could steer or break the text around it. The test strips the wrapper with
 * inner and compares what is left, case by case.
 */
#include "platform/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zedade {
namespace {

// What stands between the isolate that ShownName opens and the one it closes.
std::string inner(const std::string& shown) {
  const std::string open = "\u2068";
  const std::string close = "\u2069";
  EXPECT_EQ(shown.substr(0, open.size()), open) << shown;
  EXPECT_EQ(shown.substr(shown.size() - close.size()), close) << shown;
  // Returns what lies between the opening and closing marks, each three bytes in UTF-8.
  return shown.substr(open.size(), shown.size() - open.size() - close.size());
}

TEST(ShownNameTest, ControlAndDirectionCharactersAreShownNotObeyed) {
  struct Case {
    const char* name;
    std::string given;
    std::string shown;
  };
  // C0 controls become their control pictures, U+2400 plus the code, so newline 0x0A gives U+240A,
  // and DEL gives U+2421. Direction controls, marks, NEL and the line and paragraph separators are
  // spelt out as <U+XXXX>, so a raw U+2069 in a name cannot close the outer isolate early. Each
  // byte that is not well-formed UTF-8 becomes U+FFFD: an overlong slash gives two, an encoded
  // surrogate three. Letters of either direction and four-byte characters pass unchanged.
  const Case cases[] = {
      {"PlainChinese", "快线", "快线"},
      {"RightToLeftLettersKept", "\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
      {"RightToLeftOverride", "rtl\u202Eevil.exe", "rtl<U+202E>evil.exe"},
      {"LeftToRightEmbedding", "a\u202Ab", "a<U+202A>b"},
      {"PopDirectionalFormatting", "a\u202Cb", "a<U+202C>b"},
      {"LeftToRightIsolate", "a\u2066b", "a<U+2066>b"},
      {"RightToLeftIsolate", "a\u2067b", "a<U+2067>b"},
      {"FirstStrongIsolate", "a\u2068b", "a<U+2068>b"},
      {"PopDirectionalIsolate", "a\u2069b", "a<U+2069>b"},
      {"LeftToRightMark", "a\u200Eb", "a<U+200E>b"},
      {"RightToLeftMark", "a\u200Fb", "a<U+200F>b"},
      {"ArabicLetterMark", "a\u061Cb", "a<U+061C>b"},
      {"NewLine", "a\nb", "a\u240Ab"},
      {"CarriageReturn", "a\rb", "a\u240Db"},
      {"Tab", "a\tb", "a\u2409b"},
      {"Nul", std::string("a\0b", 3), "a\u2400b"},
      {"Delete", "a\x7F" "b", "a\u2421b"},
      {"C1NextLine", "a\u0085b", "a<U+0085>b"},
      {"LineSeparator", "a\u2028b", "a<U+2028>b"},
      {"ParagraphSeparator", "a\u2029b", "a<U+2029>b"},
      {"InvalidByte", "a\xFF" "b", "a\uFFFDb"},
      {"CutSequence", "a\xE5\xBF", "a\uFFFD\uFFFD"},
      {"OverlongSlash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"EncodedSurrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"FourByteCharacterKept", "\U0001F3AC", "\U0001F3AC"},
      {"Empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inner(ShownName(c.given)), c.shown);
  }
}

}  // namespace
}  // namespace zedade
