/*
 * Checks, for each address, whether it counts as a web address and whether a page may navigate to
 * it in the main frame and in a subframe. All three answers are checked for every row.
 */
#include "platform/navigation_rule.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace zedade {
namespace {

TEST(NavigationRule, WhereAPageMayGo) {
  struct Case {
    const char* url;
    bool web;
    bool mainFrame;
    bool frame;
  };
  // Only http and https addresses with a host are web addresses, whatever their case. The main
  // frame may also open about:blank, with or without a fragment. Subframes may in addition open
  // about:srcdoc, data: and blob:. Every other scheme, a host-less http address and a scheme-less
  // or empty string are refused everywhere.
  const Case cases[] = {
      {"http://127.0.0.1:8080/?url=http://v.example.com/v_1.html", true, true, true},
      {"https://v.example.com/play", true, true, true},
      {"HTTP://V.EXAMPLE.COM/", true, true, true},
      {"http:no-host", false, false, false},
      {"about:blank", false, true, true},
      {"about:blank#top", false, true, true},
      {"about:srcdoc", false, false, true},
      {"about:config", false, false, false},
      {"data:text/html,<script>alert(1)</script>", false, false, true},
      {"blob:http://v.example.com/5b1d3c0e", false, false, true},
      {"file:///etc/passwd", false, false, false},
      {"FILE:///etc/passwd", false, false, false},
      {"file://localhost/etc/passwd", false, false, false},
      {"qrc:/index.html", false, false, false},
      {"view-source:http://v.example.com/", false, false, false},
      {"javascript:alert(1)", false, false, false},
      {"zedade-test://open", false, false, false},
      {"mailto:someone@example.com", false, false, false},
      {"ftp://v.example.com/file", false, false, false},
      {"www.example.com/no-scheme", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const QUrl url(QString::fromUtf8(c.url), QUrl::TolerantMode);
    EXPECT_EQ(IsWebAddress(url), c.web);
    // true asks about the main frame, false about a subframe.
    EXPECT_EQ(MayNavigate(url, true), c.mainFrame);
    EXPECT_EQ(MayNavigate(url, false), c.frame);
  }
}

}  // namespace
}  // namespace zedade
