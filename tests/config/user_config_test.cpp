// The user's configuration file as the program reads it: real files in a temporary folder, read
// against a small table of one row of each kind (a build-only key among them).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "config/user_config.h"
#include "config_test_support.h"

namespace zedade {
namespace {

using testing::TempFolder;

// Read instead of kBuiltInSettings: one row of each kind, with update_public_key build-only and
// empty by default. Rows fall back to these values in the cases below, for example 10000 for
// contact_number.
constexpr SettingRow kRows[] = {
    {"service_host", SettingKind::Host, "service.example.com", "http://{}/?url=", "a parsing service",
     SettingScope::UserFile},
    {"announcement_url", SettingKind::Url, "http://blog.example.com/a.html", "{}", "the announcement",
     SettingScope::UserFile},
    {"contact_number", SettingKind::Number, "10000", "{}", "the contact", SettingScope::UserFile},
    {"update_public_key", SettingKind::Base64, "", "{}", "key that signs updates", SettingScope::BuildOnly},
    {"player", SettingKind::Program, "mpv", "{}", "the player", SettingScope::UserFile},
};

// The value and source one row should end with.
struct Expected {
  std::string key;
  std::string value;
  SettingSource source;
};

// The line and key a problem should name, and a part of its reason.
struct ProblemExpected {
  int line;
  std::string key;
  std::string reason;  // a part of it
};

struct FileCase {
  const char* name;
  std::string content;
  // Rows not listed in changed are expected at their built-in value.
  std::vector<Expected> changed;  // the rows that differ from the built-in values; all others keep theirs
  std::vector<ProblemExpected> problems;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ConfigurationFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ConfigurationFile, OverridesValidLinesAndReportsTheOthersOnce) {
  const FileCase& c = GetParam();
  // Each case writes its file into a fresh temporary folder, under a subfolder, and reads it from
  // there.
  TempFolder folder;
  const std::string path = folder.write("zedade/zedade.conf", c.content);
  const Configuration configuration = ReadConfiguration(kRows, path);

  // Every case is a readable file, however bad its lines, since problems within lines do not
  // change the file's state.
  EXPECT_EQ(configuration.fileState, ConfigFileState::Read);
  // There is one effective setting for each table row, whatever the file held.
  ASSERT_EQ(configuration.settings.size(), std::size(kRows));
  for (const EffectiveSetting& setting : configuration.settings) {
    SCOPED_TRACE(std::string(setting.row->key));
    // A row is first expected at its built-in value and source, then replaced by the case's entry
    // if it lists the key.
    Expected want{std::string(setting.row->key), std::string(setting.row->builtIn), SettingSource::BuiltIn};
    for (const Expected& e : c.changed) {
      if (e.key == setting.row->key) want = e;
    }
    EXPECT_EQ(setting.value, want.value);
    EXPECT_EQ(setting.source, want.source);
  }

  // Problems must come in file order and match the expected ones one by one, each naming the file
  // that was read.
  ASSERT_EQ(configuration.problems.size(), c.problems.size());
  for (size_t i = 0; i < c.problems.size(); ++i) {
    const ConfigProblem& got = configuration.problems[i];
    EXPECT_EQ(got.file, path);
    EXPECT_EQ(got.line, c.problems[i].line);
    EXPECT_EQ(got.key, c.problems[i].key);
    EXPECT_NE(got.reason.find(c.problems[i].reason), std::string::npos) << got.reason;
  }
}

// A short name for the source that changed rows expect.
const auto F = SettingSource::File;

// A byte order mark, tabs, CRLF endings, key case and surrounding quotes are all accepted. A '#'
// or ';' after whitespace starts a comment, but one inside a value, as in p#top, stays. The first
// occurrence of a key counts even when invalid, so a later valid one is reported as given again
// and the built-in value stays. A section header is reported while the lines after it are still
// read, and only a Program row takes spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationFile,
    ::testing::Values(
        FileCase{"EmptyFile", "", {}, {}}, FileCase{"CommentsAndBlankLines", "# a comment\n\n; another\n   \n", {}, {}},
        FileCase{
            "EachKindOverridden",
            "service_host = 127.0.0.1:18080\nannouncement_url = https://127.0.0.1:18080/n.html\ncontact_number=123\n",
            {{"service_host", "127.0.0.1:18080", F},
             {"announcement_url", "https://127.0.0.1:18080/n.html", F},
             {"contact_number", "123", F}},
            {}},
        FileCase{"WindowsLineEndsByteOrderMarkLetterCaseQuotes",
                 "\xEF\xBB\xBFSERVICE_HOST\t=  \"127.0.0.1:1\"  \r\nContact_Number = 7\r\n",
                 {{"service_host", "127.0.0.1:1", F}, {"contact_number", "7", F}},
                 {}},
        FileCase{"UnknownKey",
                 "service_hots = 127.0.0.1:1\ncontact_number = 8\n",
                 {{"contact_number", "8", F}},
                 {{1, "service_hots", "unknown key"}}},
        FileCase{"BadScheme",
                 "announcement_url = ftp://127.0.0.1/a.html\n",
                 {},
                 {{1, "announcement_url", "http:// or https://"}}},
        FileCase{"HostGivenAsAddress",
                 "service_host = http://127.0.0.1:1/\n",
                 {},
                 {{1, "service_host", "not a valid host"}}},
        FileCase{"EmptyValue", "contact_number =\n", {}, {{1, "contact_number", "empty"}}},
        FileCase{
            "Utf8Text", "service_host = \xE8\xA7\x86\xE9\xA2\x91.example.com\n", {}, {{1, "service_host", "ASCII"}}},
        FileCase{"GbkText",
                 "# \xD7\xA2\xCA\xCD\nannouncement_url = http://example.com/\xB9\xAB\xB8\xE6.html\n",
                 {},
                 {{2, "announcement_url", "ASCII"}}},
        FileCase{"KeyInGbk", "\xB5\xD8\xD6\xB7 = 127.0.0.1\n", {}, {{1, "\xB5\xD8\xD6\xB7", "unknown key"}}},
        FileCase{"BuildOnlyKeyIsNotTaken",
                 "update_public_key = AAAA\n",
                 {},
                 {{1, "update_public_key", "fixed when the program was built"}}},
        FileCase{"KeyGivenTwiceKeepsTheFirst",
                 "contact_number = 1\ncontact_number = 2\n",
                 {{"contact_number", "1", F}},
                 {{2, "contact_number", "first on line 1"}}},
        FileCase{"InvalidFirstThenValidKeepsBuiltIn",
                 "contact_number = x\ncontact_number = 2\n",
                 {},
                 {{1, "contact_number", "digits"}, {2, "contact_number", "first on line 1"}}},
        FileCase{"LineWithoutEquals", "service_host 127.0.0.1\n", {}, {{1, "service_host 127.0.0.1", "key = value"}}},
        FileCase{"SectionHeaderReportedKeysStillRead",
                 "[General]\ncontact_number = 5\n",
                 {{"contact_number", "5", F}},
                 {{1, "[General]", "sections are not used"}}},
        FileCase{"CommentAfterTheValue",
                 "contact_number = 5   # my account\nannouncement_url = http://a.example/p#top ; old\n",
                 {{"contact_number", "5", F}, {"announcement_url", "http://a.example/p#top", F}},
                 {}},
        FileCase{"LastLineWithoutNewline", "contact_number = 9", {{"contact_number", "9", F}}, {}},
        FileCase{"QuotedValuesKeepWhatIsInsideTheQuotes",
                 "player = \"/opt/My Player/player\"  # mine\nannouncement_url = \"http://a.example/p#top\"\n",
                 {{"player", "/opt/My Player/player", F}, {"announcement_url", "http://a.example/p#top", F}},
                 {}},
        FileCase{"UnquotedPathWithSpacesIsTakenToo", "player = /opt/My Player/player\n", {{"player", "/opt/My Player/player", F}}, {}},
        FileCase{"SpacesOnlyInAProgram", "service_host = \"127.0.0.1 :1\"\n", {}, {{1, "service_host", "space"}}},
        FileCase{"QuoteNotClosed", "player = \"/opt/My Player/player\n", {}, {{1, "player", "quote is not closed"}}},
        FileCase{"TextAfterTheClosingQuote",
                 "player = \"/opt/My\" Player\n",
                 {},
                 {{1, "player", "only a comment may follow"}}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A file that is not there is no problem: nothing is reported and every row stays built in.
TEST(ConfigurationFileState, MissingFileIsSilentAndEverythingBuiltIn) {
  TempFolder folder;
  // The path lies inside the folder where no file has been written, which gives the NotFound
  // state.
  const Configuration configuration = ReadConfiguration(kRows, folder.file("zedade/zedade.conf"));
  EXPECT_EQ(configuration.fileState, ConfigFileState::NotFound);
  EXPECT_TRUE(configuration.problems.empty());
  for (const EffectiveSetting& setting : configuration.settings) {
    EXPECT_EQ(setting.value, setting.row->builtIn);
    EXPECT_EQ(setting.source, SettingSource::BuiltIn);
  }
}

TEST(ConfigurationFileState, UnreadableFileIsOneProblemAndEverythingBuiltIn) {
  TempFolder folder;
  std::vector<std::string> unreadable = {folder.path() + "/folder.conf"};  // a folder under the file's name
  // A folder sits at the path, so it exists but cannot be read as a file.
  std::filesystem::create_directory(unreadable.back());
  if (::geteuid() != 0) {  // permissions do not stop root
    // This file's line would set contact_number to 1; the check below shows it is not taken.
    unreadable.push_back(folder.write("locked.conf", "contact_number = 1\n"));
    ::chmod(unreadable.back().c_str(), 0);
  }
  for (const std::string& path : unreadable) {
    SCOPED_TRACE(path);
    const Configuration configuration = ReadConfiguration(kRows, path);
    EXPECT_EQ(configuration.fileState, ConfigFileState::Unreadable);
    // Either way there is exactly one problem, with an empty key because it concerns the whole
    // file.
    ASSERT_EQ(configuration.problems.size(), 1u);
    EXPECT_EQ(configuration.problems[0].key, "");
    EXPECT_NE(configuration.problems[0].reason.find("cannot be read"), std::string::npos);
    // The value is kRows' built-in 10000, not the file's 1.
    EXPECT_EQ(configuration.value("contact_number"), "10000");
    // The message names the file with no line number and ends by saying the built-in values are
    // used.
    EXPECT_EQ(ProblemMessage(configuration.problems[0]),
              "zedade: " + path + ": " + configuration.problems[0].reason + "; the built-in values are used");
  }
}

// The size limit counts the file's bytes: a valid line padded to exactly the limit is read, one byte
// more and the whole file is one problem with every row built in.
TEST(ConfigurationFileState, FileOverOneMebibyteIsOneProblemAndEverythingBuiltIn) {
  TempFolder folder;
  // This line is 23 bytes long; the rest of the file is one comment line padded to reach the size.
  const std::string line = "contact_number = 12345\n";
  for (const size_t size : {kMaxConfigFileBytes, kMaxConfigFileBytes + 1}) {
    SCOPED_TRACE(size);
    // "#", the padding and "\n" add 1 + (size - 25) + 1 bytes, which with the 23-byte line gives
    // exactly size.
    std::string content = line + "#" + std::string(size - line.size() - 2, 'x') + "\n";
    ASSERT_EQ(content.size(), size);
    const std::string path = folder.write("zedade/zedade.conf", content);
    const Configuration configuration = ReadConfiguration(kRows, path);
    // At the limit the file is read and its value 12345 is taken.
    if (size == kMaxConfigFileBytes) {
      EXPECT_EQ(configuration.fileState, ConfigFileState::Read);
      EXPECT_TRUE(configuration.problems.empty());
      EXPECT_EQ(configuration.value("contact_number"), "12345");
    } else {
      // One byte over, nothing of the file is taken, not even the valid first line.
      EXPECT_EQ(configuration.fileState, ConfigFileState::TooLarge);
      ASSERT_EQ(configuration.problems.size(), 1u);
      EXPECT_EQ(ProblemMessage(configuration.problems[0]),
                "zedade: " + path + ": larger than 1 MiB, ignored; the built-in values are used");
      EXPECT_EQ(configuration.value("contact_number"), "10000");
    }
  }
}

// Many bad lines: the first twenty are listed, the rest counted; a long line of junk is shown cut.
TEST(ConfigurationProblems, FirstTwentyListedThenACount) {
  TempFolder folder;
  // One line of 5000 'j' bytes with no "=", then 1000 more bad lines: 1001 problems in all.
  std::string content = std::string(5000, 'j') + "\n";
  for (int i = 0; i < 1000; ++i) content += "bad line " + std::to_string(i) + "\n";
  const std::string path = folder.write("zedade/zedade.conf", content);
  const Configuration configuration = ReadConfiguration(kRows, path);
  // Only the first kMaxListedProblems are kept; the rest are only counted.
  ASSERT_EQ(configuration.problems.size(), kMaxListedProblems);
  EXPECT_EQ(configuration.unlistedProblems, 1001u - kMaxListedProblems);
  const std::vector<std::string> lines = ProblemLines(configuration);
  // Each listed problem gives one line, and a final line gives the count.
  ASSERT_EQ(lines.size(), kMaxListedProblems + 1);
  // The junk line is shown as its first kMaxShownKeyBytes bytes followed by "...".
  EXPECT_EQ(lines[0], "zedade: " + path + ":1: " + std::string(kMaxShownKeyBytes, 'j') +
                          "...: not a \"key = value\" line; the built-in value is kept");
  // Only the start, up to the key, is compared, since the reason's wording is checked elsewhere.
  EXPECT_EQ(lines[1].substr(0, ("zedade: " + path + ":2: bad line 0:").size()), "zedade: " + path + ":2: bad line 0:");
  // 1001 problems less the twenty listed leaves 981.
  EXPECT_EQ(lines.back(), "zedade: " + path + ": \u2026 and 981 more problems");
}

TEST(ConfigurationProblemMessage, NamesFileLineKeyAndReasonInPrintableText) {
  // The key holds non-ASCII bytes and a newline.
  const ConfigProblem problem{"/home/u/.config/zedade/zedade.conf", 3, "\xB5\xD8\xD6\xB7\n", "unknown key"};
  // Each byte outside printable ASCII becomes a lower-case \x escape, and the newline becomes
  // \x0a, so the message stays on one printable line.
  EXPECT_EQ(ProblemMessage(problem),
            "zedade: /home/u/.config/zedade/zedade.conf:3: \\xb5\\xd8\\xd6\\xb7\\x0a: unknown key; the built-in value "
            "is kept");
}

// The configuration file and the folder of what is remembered follow the same rule, each from its
// own variable ($XDG_CONFIG_HOME, $XDG_STATE_HOME) given here as `xdg`.
struct PathCase {
  const char* name;
  // The variable's value, or null when it is unset.
  const char* xdg;
  const char* home;
  std::string expected;
  std::string expectedState;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class UserConfigPathFrom : public ::testing::TestWithParam<PathCase> {};

TEST_P(UserConfigPathFrom, TheEnvironment) {
  const PathCase& c = GetParam();
  // Both functions take the same two inputs and follow the same rule.
  EXPECT_EQ(UserConfigPath(c.xdg, c.home), c.expected);
  EXPECT_EQ(UserStateFolder(c.xdg, c.home), c.expectedState);
}

// A trailing slash is dropped. An unset, empty or relative variable falls back to .config or
// .local/state under home. With neither variable nor home, both give an empty path.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserConfigPathFrom,
    ::testing::Values(
        PathCase{"XdgConfigHome", "/tmp/cfg", "/home/u", "/tmp/cfg/zedade/zedade.conf", "/tmp/cfg/zedade"},
        PathCase{"XdgConfigHomeTrailingSlash", "/tmp/cfg/", "/home/u", "/tmp/cfg/zedade/zedade.conf", "/tmp/cfg/zedade"},
        PathCase{"XdgConfigHomeUnset", nullptr, "/home/u", "/home/u/.config/zedade/zedade.conf",
                 "/home/u/.local/state/zedade"},
        PathCase{"XdgConfigHomeEmpty", "", "/home/u", "/home/u/.config/zedade/zedade.conf",
                 "/home/u/.local/state/zedade"},
        PathCase{"XdgConfigHomeRelativeIsIgnored", "cfg", "/home/u", "/home/u/.config/zedade/zedade.conf",
                 "/home/u/.local/state/zedade"},
        PathCase{"NoHomeAtAll", nullptr, "", "", ""}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// What --print-config shows: every row's effective value and its source, as a file that reads back
// to the same values without a problem.
TEST(PrintedConfiguration, ShowsEffectiveValuesAndSourcesAndReadsBack) {
  TempFolder folder;
  // The file sets one key, has one unknown key and quotes a value that holds spaces.
  const std::string path =
      folder.write("zedade.conf", "service_host = 127.0.0.1:4\nbogus = 1\nplayer = \"/opt/My Player/p\"\n");
  const Configuration configuration = ReadConfiguration(kRows, path);
  const std::string printed = PrintedConfiguration(configuration);

  // The header names the path that was read and its state.
  EXPECT_NE(printed.find("# configuration file: " + path + " (read)\n"), std::string::npos) << printed;
  // Returns the whole line starting with the given text, or an empty string if there is none.
  // Searching from a newline matches only at a line's start. When the line is the last, find
  // returns npos and substr takes the rest.
  const auto lineOf = [&](const std::string& start) {
    const size_t at = printed.find("\n" + start);
    return at == std::string::npos ? std::string() : printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
  };
  // Each value is followed by its source as a trailing comment, "# file" or "# built in".
  EXPECT_TRUE(lineOf("service_host = 127.0.0.1:4 ").ends_with("# file")) << printed;
  EXPECT_TRUE(lineOf("announcement_url = http://blog.example.com/a.html ").ends_with("# built in")) << printed;
  EXPECT_TRUE(lineOf("contact_number = 10000 ").ends_with("# built in")) << printed;
  // The build-only row is printed commented out, since the file may not set it.
  EXPECT_TRUE(lineOf("# update_public_key = ").ends_with("fixed when building")) << printed;
  // A value with spaces is printed quoted so that it reads back whole.
  EXPECT_TRUE(lineOf("player = \"/opt/My Player/p\" ").ends_with("# file")) << printed;
  // The unknown key is left out entirely.
  EXPECT_EQ(printed.find("bogus"), std::string::npos);

  const std::string again = folder.write("again.conf", printed);
  const Configuration reread = ReadConfiguration(kRows, again);
  EXPECT_TRUE(reread.problems.empty()) << ProblemMessage(reread.problems.front());
  // Read back, each row must have the same value as before, compared in table order.
  for (size_t i = 0; i < std::size(kRows); ++i) EXPECT_EQ(reread.settings[i].value, configuration.settings[i].value);
}

TEST(PrintedConfiguration, NamesAMissingFile) {
  // The folder in this path does not exist, so no file is read.
  const Configuration configuration = ReadConfiguration(kRows, "/nonexistent/zedade/zedade.conf");
  EXPECT_NE(
      PrintedConfiguration(configuration).find("# configuration file: /nonexistent/zedade/zedade.conf (not found)\n"),
      std::string::npos);
}

}  // namespace
}  // namespace zedade
