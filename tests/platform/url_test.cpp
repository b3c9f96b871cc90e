/*
 * Checks url::Encoded, which percent-encodes an address's bytes and keeps or drops its fragment,
 * and url::SchemeOf, which picks out an address's scheme.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

#include <string>

namespace zedade::url {
namespace {

// The HTTP client drops the fragment (it is never sent); the downloader and the update's
// signature address keep the address whole.
TEST(UrlTest, Encoded) {
  struct Case {
    const char* name;
    std::string address;
    Fragment fragment;
    std::string expected;
  };
  // Each byte outside printable ASCII is written as %XX in upper-case hex, whatever encoding it
  // came from. Printable ASCII, a lone '%' included, is kept. Drop cuts at the first '#' before
  // encoding, so "#c d" leaves no %20 behind, and an address that is only a fragment becomes
  // empty.
  const Case cases[] = {
      {"SpacesAndUtf8", "http://host/a b/版.exe?x=%20", Fragment::Keep, "http://host/a%20b/%E7%89%88.exe?x=%20"},
      {"LineBreak", "http://host/file.exe\r\n", Fragment::Keep, "http://host/file.exe%0D%0A"},
      {"GbkBytes", "http://host/s?kw=\xB5\xE7", Fragment::Keep, "http://host/s?kw=%B5%E7"},
      {"DelAndNul", std::string("http://h/\x7F\0", 11), Fragment::Keep, "http://h/%7F%00"},
      {"PrintableKept", "http://h/~!$&'()*+,;=:@[]%", Fragment::Keep, "http://h/~!$&'()*+,;=:@[]%"},
      {"FragmentKept", "http://h/p?q=1#top#more", Fragment::Keep, "http://h/p?q=1#top#more"},
      {"FragmentDropped", "http://h/p?q=1#top#more", Fragment::Drop, "http://h/p?q=1"},
      {"DroppedBeforeEncoding", "http://h/a b#c d", Fragment::Drop, "http://h/a%20b"},
      {"OnlyFragment", "#x", Fragment::Drop, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.address, c.fragment), c.expected) << c.name;
}

TEST(UrlTest, SchemeOf) {
  struct Case {
    const char* name;
    const char* address;
    const char* expected;
  };
  const Case cases[] = {
      {"LowerCased", "HTTPS://host/", "https"},
      {"Ftp", "ftp://host/file", "ftp"},
      {"PlusDashDot", "svn+ssh.x-y://host", "svn+ssh.x-y"},
      {"SeparatorInPath", "host/a://b", ""},
      {"NoSeparator", "http:/host", ""},
      {"NoScheme", "://host", ""},
      {"LeadingDigit", "1http://host", ""},
      {"Space", "ht tp://host", ""},
      {"NonAscii", "h\xC3\xA9://host", ""},
      {"Empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SchemeOf(c.address), c.expected) << c.name;
}

}  // namespace
}  // namespace zedade::url
