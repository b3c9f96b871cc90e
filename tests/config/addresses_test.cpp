// The addresses the program uses, made from the effective settings: each value put into its row's
// form, whatever its source.
#include <gtest/gtest.h>

#include <string>

#include "config/addresses.h"
#include "config/build_config.h"
#include "config/user_config.h"

namespace zedade {
namespace {

TEST(AddressesFromConfiguration, PutEachValueIntoItsForm) {
  const Configuration configuration = ConfigurationFromText(kBuiltInSettings, "test",
                                                            "universal_parser_host = 127.0.0.1:1\n"
                                                            "spare_parser_host = 127.0.0.1:2\n"
                                                            "backup_parser_host = 127.0.0.1:3\n"
                                                            "full_parser_host = [::1]:4\n"
                                                            "announcement_url = https://127.0.0.1:5/a.html\n"
                                                            "official_site_url = http://127.0.0.1:6/o/\n"
                                                            "contact_number = 42\n"
                                                            "contact_site_url = http://127.0.0.1:7\n"
                                                            "youku_video_host = 127.0.0.1:8\n"
                                                            "site_youku_host = y.test\n"
                                                            "site_mango_host = m.test\n"
                                                            "site_sohu_host = s.test:81\n");
  // The streamed message is evaluated only when the assertion fails, so `front()` is never called
  // on an empty list.
  ASSERT_TRUE(configuration.problems.empty()) << ProblemMessage(configuration.problems.front());
  const Addresses a = Addresses::fromConfiguration(configuration);
  EXPECT_EQ(a.universalParser, "http://127.0.0.1:1/?url=");
  EXPECT_EQ(a.spareParser, "http://127.0.0.1:2/qqvip.php/?url=");
  EXPECT_EQ(a.backupParser, "http://127.0.0.1:3/player.php?url=");
  EXPECT_EQ(a.fullParser, "http://[::1]:4/play/play.html?url=");
  EXPECT_EQ(a.announcementUrl, "https://127.0.0.1:5/a.html");
  EXPECT_EQ(a.officialSiteUrl, "http://127.0.0.1:6/o/");
  EXPECT_EQ(a.contactNumber, "42");
  // The contact number and the contact site are joined into a single tencent: link.
  EXPECT_EQ(a.contactLink(), "tencent://message/?uin=42&Site=http://127.0.0.1:7&Menu=yes");
  EXPECT_EQ(a.startVideoPage, "http://127.0.0.1:8/v_show/id_XOTEzNjgxNzA0.html?from=s1.8-1-1.2&spm=0.0.0.0.vpYCYK");
  // Index 0 stays empty. The loop in the next test checks only the entries from index 1.
  EXPECT_EQ(a.sites[0], "");
  EXPECT_EQ(a.sites[1], "y.test");  // handed to the shell without a scheme
  // Site entries take different forms: mango gains a scheme and a fixed query, while sohu gains a
  // scheme and keeps its port.
  EXPECT_EQ(a.sites[8], "http://m.test/?f=bdpz");
  EXPECT_EQ(a.sites[16], "http://s.test:81");
}

// With no overrides, the addresses follow the built-in rows. Three keys are spot-checked, each in
// the form its row calls for.
TEST(AddressesFromConfiguration, BuildValuesWhenNothingIsOverridden) {
  const Addresses a = Addresses::fromBuild();
  for (const SettingRow& row : kBuiltInSettings) {
    if (row.key == "universal_parser_host") {
      EXPECT_EQ(a.universalParser, "http://" + std::string(row.builtIn) + "/?url=");
    } else if (row.key == "announcement_url") {
      EXPECT_EQ(a.announcementUrl, row.builtIn);
    } else if (row.key == "site_tudou_host") {
      EXPECT_EQ(a.sites[2], row.builtIn);
    }
  }
  // Every site from index 1 on has a built-in value.
  for (size_t i = 1; i < a.sites.size(); ++i) EXPECT_FALSE(a.sites[i].empty()) << i;
}

// The stand-in site's layout, as the program reads it from a configuration file.
TEST(AddressesOnTheStandIn, PointServicesAnnouncementAndStartVideoAtIt) {
  const Configuration configuration =
      ConfigurationFromText(kBuiltInSettings, "stand-in", StandInConfiguration("127.0.0.1:9"));
  EXPECT_TRUE(configuration.problems.empty());
  const Addresses a = Addresses::onHost("127.0.0.1:9");
  EXPECT_EQ(a.universalParser, "http://127.0.0.1:9/?url=");
  EXPECT_EQ(a.fullParser, "http://127.0.0.1:9/play/play.html?url=");
  EXPECT_EQ(a.announcementUrl, "http://127.0.0.1:9/announcement.html");
  // `rfind` with position 0 is a starts-with test; the rest of the start video address is not
  // checked.
  EXPECT_EQ(a.startVideoPage.rfind("http://127.0.0.1:9/v_show/", 0), 0u);
  EXPECT_EQ(a.sites, Addresses::fromBuild().sites);
}

}  // namespace
}  // namespace zedade
