// Parsing lines without Qt: the two forms of a line address, the buttons' whole lines in the
// configuration file, and the personal list file (its problems, and writing it back atomically
// with the text around its entries kept).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/addresses.h"
#include "config/build_config.h"
#include "config/line_address.h"
#include "config/lines_file.h"
#include "config/user_config.h"
#include "config_test_support.h"
#include "platform/atomic_file.h"
#include "platform/media_request.h"
#include "playback/line_verdict.h"

namespace zedade {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

struct AddressCase {
  const char* name;
  std::string address;
  const char* problem;  // a part of the reason; null when the address is a line
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class LineAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LineAddress, IsTakenOrRefusedWithItsReason) {
  const AddressCase& c = GetParam();
  const std::optional<std::string> problem = ProblemWithLineAddress(c.address);
  if (!c.problem) {
    EXPECT_FALSE(problem) << *problem;
  } else {
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineAddress,
    ::testing::Values(AddressCase{"Prefix", "https://jx.example.org/jx/?url=", nullptr},
                      AddressCase{"PrefixWithPortAndKeys", "http://127.0.0.1:8080/p.php?x=1&url=", nullptr},
                      AddressCase{"Template", "https://jx.example.org/play/{url}/index.html", nullptr},
                      AddressCase{"TemplateInQuery", "https://jx.example.org/?v={url}&autoplay=1", nullptr},
                      AddressCase{"TemplateTwice", "https://jx.example.org/?a={url}&b={url}", "only once"},
                      AddressCase{"TemplateInHost", "https://{url}.example.org/", "host"},
                      AddressCase{"NoHost", "https:///?url=", "no host"},
                      AddressCase{"Ftp", "ftp://jx.example.org/?url=", "http:// or https://"},
                      AddressCase{"Javascript", "javascript:alert(1)//?url=", "http:// or https://"},
                      AddressCase{"Space", "https://jx.example.org/a b/?url=", "space"},
                      AddressCase{"NonAsciiHost", "https://解析.example.org/?url=", "ASCII"},
                      AddressCase{"PrefixWithoutQuery", "https://jx.example.org/jx/", "no query"},
                      AddressCase{"PrefixWithFragment", "https://jx.example.org/#/?url=", "fragment"},
                      AddressCase{"UserName", "https://me@jx.example.org/?url=", "user name"},
                      AddressCase{"Empty", "", "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinePlayAddress, AppendsToAPrefixUnchangedAndFillsATemplate) {
  const std::string page = "http://v.example.com/show/1.html?a=1&b=2#part2";
  EXPECT_EQ(LinePlayAddress("https://jx.example.org/?url=", page), "https://jx.example.org/?url=" + page);
  EXPECT_EQ(LinePlayAddress("https://jx.example.org/p/{url}/go", page), "https://jx.example.org/p/" + page + "/go");
  EXPECT_EQ(LinePlayAddress("https://jx.example.org/?url=", ""), "https://jx.example.org/?url=");
  EXPECT_EQ(LineHost("https://jx.example.org:8443/p/{url}"), "jx.example.org:8443");
}

// The buttons' whole lines in the configuration file, against the program's own table.
TEST(WholeLineKeys, ReplaceTheHostAndBothForOneButtonIsAProblem) {
  const Configuration configuration = ConfigurationFromText(kBuiltInSettings, "zedade.conf",
                                                            "universal_parser = https://jx.example.org/jx/?url=\n"
                                                            "backup_parser_host = backup.example.net\n"
                                                            "backup_parser = https://b.example.org/{url}\n"
                                                            "spare_parser_host = spare.example.net:8080\n");
  ASSERT_EQ(configuration.problems.size(), 1u);
  EXPECT_EQ(configuration.problems[0].line, 2);
  EXPECT_EQ(configuration.problems[0].key, "backup_parser_host");
  EXPECT_NE(configuration.problems[0].reason.find("backup_parser gives this button's whole line (line 3)"),
            std::string::npos);

  const Addresses addresses = Addresses::fromConfiguration(configuration);
  EXPECT_EQ(addresses.universalParser, "https://jx.example.org/jx/?url=");
  EXPECT_EQ(addresses.backupParser, "https://b.example.org/{url}");
  EXPECT_EQ(addresses.spareParser, "http://spare.example.net:8080/qqvip.php/?url=");
  EXPECT_EQ(addresses.fullParser, "http://" + std::string(BuiltInValue("full_parser_host")) + "/play/play.html?url=");
}

TEST(WholeLineKeys, ABadWholeLineIsReportedAndTheHostKept) {
  const Configuration configuration =
      ConfigurationFromText(kBuiltInSettings, "zedade.conf", "full_parser = ftp://x.example.org/?url=\n");
  ASSERT_EQ(configuration.problems.size(), 1u);
  EXPECT_EQ(configuration.problems[0].key, "full_parser");
  EXPECT_EQ(Addresses::fromConfiguration(configuration).fullParser,
            "http://" + std::string(BuiltInValue("full_parser_host")) + "/play/play.html?url=");
}

// --print-config shows the whole-line keys, and its output read back as a file gives the same
// addresses without a problem: unset or replaced rows are printed as comments.
TEST(WholeLineKeys, PrintedConfigurationShowsThemAndReadsBackCleanly) {
  for (const std::string& file : {std::string(), std::string("universal_parser = https://jx.example.org/?url=\n"),
                                  std::string("spare_parser_host = s.example.net\n")}) {
    const Configuration configuration = ConfigurationFromText(kBuiltInSettings, "zedade.conf", file);
    const std::string printed = PrintedConfiguration(configuration);
    for (const char* key : {"universal_parser =", "backup_parser =", "spare_parser =", "full_parser ="}) {
      EXPECT_NE(printed.find(key), std::string::npos) << key << " in\n" << printed;
    }
    const Configuration again = ConfigurationFromText(kBuiltInSettings, "printed", printed);
    EXPECT_TRUE(again.problems.empty()) << ProblemMessage(again.problems.front()) << "\n" << printed;
    EXPECT_EQ(Addresses::fromConfiguration(again).universalParser,
              Addresses::fromConfiguration(configuration).universalParser);
    EXPECT_EQ(Addresses::fromConfiguration(again).spareParser, Addresses::fromConfiguration(configuration).spareParser);
  }
}

struct ListCase {
  const char* name;
  std::string text;
  std::vector<std::string> names;                     // the lines taken, in order
  std::vector<std::pair<int, std::string>> problems;  // line and a part of the reason
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class LinesList : public ::testing::TestWithParam<ListCase> {};

TEST_P(LinesList, TakesGoodEntriesAndReportsEachBadOne) {
  const ListCase& c = GetParam();
  const LinesFile list = LinesFromText("lines.conf", c.text);
  std::vector<std::string> names;
  for (const Line& line : list.lines) names.push_back(line.name);
  EXPECT_EQ(names, c.names);
  ASSERT_EQ(list.problems.size(), c.problems.size());
  for (size_t i = 0; i < c.problems.size(); ++i) {
    EXPECT_EQ(list.problems[i].line, c.problems[i].first);
    EXPECT_NE(list.problems[i].reason.find(c.problems[i].second), std::string::npos) << list.problems[i].reason;
    EXPECT_EQ(
        LinesProblemMessage(list.problems[i]).rfind("zedade: lines.conf:" + std::to_string(c.problems[i].first), 0),
        0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinesList,
    ::testing::Values(
        ListCase{"Good",
                 "# my lines\n\n一号 = https://a.example.org/?url=\r\nB = http://b.example.org/p/{url}\n",
                 {"一号", "B"},
                 {}},
        ListCase{"BadAddress",
                 "A = ftp://a.example.org/?url=\nB = https://b.example.org/?v=\n",
                 {"B"},
                 {{1, "not a valid line"}}},
        ListCase{"NoEquals", "just text\nB = https://b.example.org/?v=\n", {"B"}, {{1, "name = address"}}},
        ListCase{"EmptyName", " = https://b.example.org/?v=\n", {}, {{1, "name is empty"}}},
        ListCase{
            "NameAgain", "A = https://a.example.org/?v=\nA = https://b.example.org/?v=\n", {"A"}, {{2, "given again"}}},
        ListCase{"NotUtf8", "A\xff = https://a.example.org/?v=\n", {}, {{1, "not UTF-8"}}},
        ListCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "A = https://a.example.org/?v=\n",
                 {"A"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinesFile, ListsAtMostItsBoundOfProblemsAndCountsTheRest) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "bad line\n";
  const LinesFile list = LinesFromText("lines.conf", text);
  ASSERT_EQ(list.problems.size(), kMaxListedProblems);
  EXPECT_EQ(list.unlistedProblems, 80 - kMaxListedProblems);
  EXPECT_EQ(ProblemLines(list, LinesProblemMessage).back(),
            "zedade: lines.conf: … and " + std::to_string(80 - kMaxListedProblems) + " more problems");
}

// A problem names the line as the configuration's problems name a key: cut to a bound, control
// characters shown as \xNN, a name cut inside a character not split.
TEST(LinesFile, AProblemShowsALongOrOddNameCut) {
  struct Row {
    const char* name;
    std::string text;
    std::string shownKey;  // what the message shows between the line number and the reason
  };
  const std::string longName(10000, 'n');
  const std::string han = "线";  // three bytes
  std::string hans;
  for (int i = 0; i < 30; ++i) hans += han;
  const Row rows[] = {
      {"long", longName + " = ftp://a.example.org/\n", std::string(kMaxShownKeyBytes, 'n') + "..."},
      {"again", "x\x1b[31m = https://a.example.org/?v=\nx\x1b[31m = https://b.example.org/?v=\n", "x\\x1b[31m"},
      {"cutInsideACharacter", "ab" + hans + " = ftp://a.example.org/\n", "ab" + hans.substr(0, 60) + "..."},
  };
  for (const Row& row : rows) {
    const LinesFile list = LinesFromText("lines.conf", row.text);
    ASSERT_EQ(list.problems.size(), 1u) << row.name;
    const std::string message = LinesProblemMessage(list.problems[0]);
    EXPECT_NE(message.find(": " + row.shownKey + ": "), std::string::npos) << row.name << ": " << message;
    EXPECT_LT(message.size(), 300u) << row.name;
  }
}

TEST(LinesFile, ReadsARealFileAndRefusesOneOverItsSizeOrUnreadable) {
  TempFolder folder;
  const LinesFile missing = ReadLinesFile(folder.file("none/lines.conf"));
  EXPECT_EQ(missing.state, ConfigFileState::NotFound);
  EXPECT_TRUE(missing.problems.empty());

  const LinesFile good = ReadLinesFile(folder.write("good.conf", "A = https://a.example.org/?v=\n"));
  EXPECT_EQ(good.state, ConfigFileState::Read);
  ASSERT_EQ(good.lines.size(), 1u);

  std::string large = "A = https://a.example.org/?v=\n";
  large += "#" + std::string(kMaxLinesFileBytes, 'x') + "\n";
  const LinesFile tooLarge = ReadLinesFile(folder.write("large.conf", large));
  EXPECT_EQ(tooLarge.state, ConfigFileState::TooLarge);
  EXPECT_TRUE(tooLarge.lines.empty());
  ASSERT_EQ(tooLarge.problems.size(), 1u);
  EXPECT_NE(tooLarge.problems[0].reason.find("larger than 1 MiB"), std::string::npos);

  const LinesFile folderInstead = ReadLinesFile(folder.path());
  EXPECT_EQ(folderInstead.state, ConfigFileState::Unreadable);
  EXPECT_EQ(folderInstead.problems.size(), 1u);
}

// Writing back: comments and untaken lines stay, the text above an entry moves with it, a removed
// entry's text stays in place, unchanged entries keep their own spelling.
TEST(LinesFile, WrittenBackKeepsTheTextAroundItsEntries) {
  const std::string old =
      "# My lines\n"
      "\n"
      "# fast at night\n"
      "A=https://a.example.org/?v=\n"
      "# often down\n"
      "B = https://b.example.org/?v=\n"
      "not a line\n"
      "C = https://c.example.org/?v=\n"
      "# end\n";
  const LinesFile list = LinesFromText("lines.conf", old);
  ASSERT_EQ(list.lines.size(), 3u);
  const Line& a = list.lines[0];
  const Line& c = list.lines[2];
  Line renamedC = c;
  renamedC.name = "C2";
  const std::vector<Line> changed = {renamedC, a, {"D", "https://d.example.org/{url}", std::nullopt}};
  EXPECT_EQ(LinesFileText(old, changed),
            "# often down\n"
            "not a line\n"
            "C2 = https://c.example.org/?v=\n"
            "# My lines\n"
            "\n"
            "# fast at night\n"
            "A=https://a.example.org/?v=\n"
            "D = https://d.example.org/{url}\n"
            "# end\n");
  EXPECT_EQ(LinesFileText(old, list.lines), old) << "an unchanged list writes the same file";
  EXPECT_EQ(LinesFileText("", {{"E", "https://e.example.org/?v=", std::nullopt}}), "E = https://e.example.org/?v=\n");
}

TEST(AtomicWrite, ReplacesTheFileAndKeepsItsMode) {
  TempFolder folder;
  const std::string path = folder.write("zedade/lines.conf", "old\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_FALSE(WriteFileAtomically(path, "new\n"));
  EXPECT_EQ(ReadWholeFile(path), "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_FALSE(WriteFileAtomically(folder.file("new/folder/lines.conf"), "x")) << "the folder is created";
  EXPECT_EQ(ReadWholeFile(folder.file("new/folder/lines.conf")), "x");
}

// A link the person made to a file in another folder stays a link; the file it ends in is replaced,
// its mode kept, and no temporary file is left in either folder.
struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link → what it holds (relative to the link's folder, or absolute)
  std::string target;  // the file the chain ends in
  bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class AtomicWriteThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(AtomicWriteThroughLink, ReplacesTheFileTheLinkEndsIn) {
  const LinkCase& c = GetParam();
  TempFolder folder;
  std::filesystem::create_directories(folder.file("zedade"));
  if (c.targetExists) {
    folder.write(c.target, "old\n");
    ASSERT_EQ(::chmod(folder.file(c.target).c_str(), 0640), 0);
  }
  for (const auto& [link, holds] : c.links) {
    std::filesystem::create_directories(std::filesystem::path(folder.file(link)).parent_path());
    const std::string absolute = holds.starts_with("/") ? folder.path() + holds : holds;
    std::filesystem::create_symlink(absolute, folder.file(link));
  }
  const std::string written = folder.file(c.links.front().first);
  EXPECT_FALSE(WriteFileAtomically(written, "new\n"));

  EXPECT_EQ(ReadWholeFile(folder.file(c.target)), "new\n");
  for (const auto& [link, holds] : c.links) {
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file(link))) << link << " is a link still";
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.file(c.target).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, c.targetExists ? 0640u : 0644u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) EXPECT_EQ(name.find(".conf."), std::string::npos) << "left over: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Links, AtomicWriteThroughLink,
    ::testing::Values(LinkCase{"AbsoluteToAnotherFolder", {{"zedade/lines.conf", "/dotfiles/lines.conf"}},
                               "dotfiles/lines.conf", true},
                      LinkCase{"RelativeChain",
                               {{"zedade/lines.conf", "../dotfiles/current.conf"}, {"dotfiles/current.conf", "real/lines.conf"}},
                               "dotfiles/real/lines.conf", true},
                      LinkCase{"ToAFileNotMadeYet", {{"zedade/lines.conf", "../dotfiles/new/lines.conf"}},
                               "dotfiles/new/lines.conf", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicWrite, ALoopOfLinksIsRefusedAndLeftAlone) {
  TempFolder folder;
  std::filesystem::create_directories(folder.file("zedade"));
  std::filesystem::create_symlink("b.conf", folder.file("zedade/a.conf"));
  std::filesystem::create_symlink("a.conf", folder.file("zedade/b.conf"));
  const std::optional<std::string> why = WriteFileAtomically(folder.file("zedade/a.conf"), "new\n");
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("levels of links"), std::string::npos) << *why;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("zedade/a.conf")));
}

// A crash after the new content is written but before the rename leaves the old file whole.
TEST(AtomicWriteDeathTest, ACrashBeforeTheRenameLeavesTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::string old = "# mine\nA = https://a.example.org/?v=\n";
  const std::string path = folder.write("zedade/lines.conf", old);
  const std::string text = LinesFileText(old, {});
  EXPECT_EXIT(WriteFileAtomically(path, text, [] { ::_exit(3); }), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadWholeFile(path), old);
}

TEST(StreamHandOver, OnlyWebAddressesReachAnotherProgram) {
  for (const char* url : {"http://127.0.0.1:8080/v.m3u8", "HTTPS://cdn.example.org/a.mp4"}) {
    EXPECT_TRUE(MayHandOver(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "data:video/mp4;base64,AAAA", "blob:http://example.org/1234",
                          "ftp://example.org/a.mp4", "http:///v.mp4", "javascript:x", ""}) {
    EXPECT_FALSE(MayHandOver(url)) << url;
  }
}

// The verdicts as the line window shows them, from the engine's load errors.
TEST(LineVerdict, TextsAndOrderFromTheEnginesErrors) {
  struct Row {
    LoadErrorDomain domain;
    int code;
    const char* text;
  };
  const Row rows[] = {
      {LoadErrorDomain::Dns, -105, "打不开：找不到主机"},
      {LoadErrorDomain::Connection, -105, "打不开：找不到主机"},
      {LoadErrorDomain::Connection, -102, "打不开：连接被拒绝"},
      {LoadErrorDomain::Certificate, -202, "打不开：证书无效"},
      {LoadErrorDomain::Connection, -200, "打不开：证书无效"},
      {LoadErrorDomain::Connection, -107, "打不开：TLS 错误"},
      {LoadErrorDomain::HttpStatus, 404, "打不开：HTTP 404"},
      {LoadErrorDomain::Connection, -118, "打不开：超时"},
      {LoadErrorDomain::Connection, -324, "打不开：服务器没有返回数据"},
      {LoadErrorDomain::Connection, -312, "打不开：端口不安全，不能连接"},
      {LoadErrorDomain::Connection, -101, "打不开：连接被重置"},
      {LoadErrorDomain::Connection, -100, "打不开：连接被重置"},
      {LoadErrorDomain::Connection, -113, "打不开：TLS 错误"},
      {LoadErrorDomain::Connection, -310, "打不开：重定向次数过多"},
      {LoadErrorDomain::Connection, -20, "打不开：已拦截"},
      {LoadErrorDomain::Internal, -10, "打不开：已拦截"},
      {LoadErrorDomain::Connection, -3, "打不开：加载被中止"},
      {LoadErrorDomain::Connection, -7, "打不开：超时"},
      {LoadErrorDomain::Dns, -803, "打不开：找不到主机"},
      {LoadErrorDomain::Connection, -802, "打不开：找不到主机"},
      {LoadErrorDomain::Connection, -120, "打不开：连接错误 ERR_SOCKS_CONNECTION_FAILED"},
      {LoadErrorDomain::Http, -337, "打不开：HTTP/2 协议错误"},
      {LoadErrorDomain::Http, -373, "打不开：HTTP 错误 ERR_HTTP2_PUSHED_STREAM_NOT_AVAILABLE"},
      {LoadErrorDomain::Internal, -13, "打不开：系统错误 ERR_OUT_OF_MEMORY"},
      {LoadErrorDomain::Other, -999, "打不开：网络错误（代码 -999）"},
  };
  for (const Row& row : rows) {
    const LineVerdict verdict{LineVerdictKind::CannotOpen, FailureOfLoadError(row.domain, row.code), row.code};
    EXPECT_EQ(VerdictText(verdict), row.text) << row.code;
  }
  const LineVerdict video{LineVerdictKind::Video};
  const LineVerdict noVideo{LineVerdictKind::NoVideo};
  const LineVerdict timedOut{LineVerdictKind::CannotOpen, LoadFailure::TimedOut};
  EXPECT_EQ(VerdictText(video), "有视频");
  EXPECT_EQ(VerdictText(noVideo), "能打开，没有视频");
  EXPECT_EQ(VerdictText(timedOut), "打不开：超时");
  EXPECT_LT(VerdictRank(&video), VerdictRank(&noVideo));
  EXPECT_LT(VerdictRank(&noVideo), VerdictRank(&timedOut));
  EXPECT_LT(VerdictRank(&timedOut), VerdictRank(nullptr));
}

// Every network error the engine reports for a failed load, by its number: the text names the
// reason in words, never by the bare number.
TEST(LineVerdict, EveryEngineErrorHasWords) {
  const int engineErrors[] = {
      -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -20, -21, -22, -23,
      -24, -25, -26, -27, -29, -30, -31, -32, -100, -101, -102, -103, -104, -105, -106, -107, -108, -109, -110,
      -111, -112, -113, -114, -115, -116, -117, -118, -119, -120, -121, -122, -123, -124, -125, -126, -127, -129,
      -130, -131, -133, -134, -135, -136, -137, -138, -139, -140, -141, -142, -145, -147, -148, -149, -150, -151,
      -153, -154, -156, -159, -160, -161, -162, -163, -164, -166, -167, -168, -169, -170, -171, -172, -173, -174,
      -176, -177, -178, -179, -180, -181, -200, -201, -202, -203, -204, -205, -206, -207, -208, -210, -211, -212,
      -213, -214, -215, -217, -300, -301, -302, -303, -310, -311, -312, -320, -321, -322, -323, -324, -325, -327,
      -328, -329, -330, -331, -332, -333, -334, -336, -337, -338, -339, -340, -341, -342, -343, -344, -345, -346,
      -347, -348, -349, -350, -351, -352, -354, -355, -356, -357, -358, -360, -361, -362, -363, -364, -365, -366,
      -367, -370, -371, -372, -373, -374, -375, -376, -377, -378, -379, -380, -400, -401, -402, -403, -404, -405,
      -406, -407, -408, -409, -410, -411, -412, -413, -501, -502, -503, -504, -505, -506, -507, -601, -602, -603,
      -604, -605, -606, -607, -701, -702, -703, -704, -705, -706, -707, -708, -709, -710, -712, -713, -714, -800,
      -801, -802, -803, -804, -805, -806, -807, -808
  };
  for (const int code : engineErrors) {
    EXPECT_FALSE(NetErrorName(code).empty()) << code;
    for (const LoadErrorDomain domain : {LoadErrorDomain::Connection, LoadErrorDomain::Internal}) {
      const LineVerdict verdict{LineVerdictKind::CannotOpen, FailureOfLoadError(domain, code), code};
      const std::string text = LoadFailureText(verdict);
      EXPECT_EQ(text.find(std::to_string(-code)), std::string::npos) << code << " " << text;
      EXPECT_NE(text.find_first_not_of(" -0123456789"), std::string::npos) << code;
    }
  }
  EXPECT_TRUE(NetErrorName(-28).empty()) << "a number the engine no longer uses";
}

}  // namespace
}  // namespace zedade
