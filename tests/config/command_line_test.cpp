// The program's command line, run as the installed program is: a separate process with no display
// (QT_QPA_PLATFORM=xcb and no DISPLAY), so any option that opened a window would fail to start.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/build_config.h"
#include "config_test_support.h"

namespace zedade {
namespace {

using testing::TempFolder;

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Finished runProgram(const QStringList& arguments, const std::string& configHome) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configHome));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ZEDADE_PROGRAM), arguments);
  Finished run;
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

struct ArgumentsCase {
  const char* name;
  QStringList arguments;
  int exitCode;
  std::string outStart;  // what the output begins with
  std::string errStart;  // what the error output begins with; it is then exactly one line
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLine, AnswersWithoutAWindow) {
  const ArgumentsCase& c = GetParam();
  TempFolder home;
  const Finished run = runProgram(c.arguments, home.path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << run.out;
  if (c.errStart.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(ArgumentsCase{"Help", {"--help"}, 0, "Usage: zedade [option]\n", ""},
                      ArgumentsCase{"ShortHelp", {"-h"}, 0, "Usage: zedade [option]\n", ""},
                      ArgumentsCase{"Version", {"--version"}, 0, std::string("zedade ") + kProgramVersion + "\n", ""},
                      ArgumentsCase{
                          "PrintConfig", {"--print-config"}, 0, std::string("# Zedade ") + kProgramVersion, ""},
                      ArgumentsCase{"UnknownOption", {"--bogus"}, 2, "", "zedade: Unknown option 'bogus'"},
                      ArgumentsCase{"QtOption", {"-platform", "offscreen"}, 2, "", "zedade: "},
                      ArgumentsCase{"AnAddress",
                                    {"http://127.0.0.1/v/1.html"},
                                    2,
                                    "",
                                    "zedade: unexpected argument 'http://127.0.0.1/v/1.html'"},
                      ArgumentsCase{"ArgumentWithANewline", {"a\nb"}, 2, "", "zedade: unexpected argument 'a?b'"},
                      ArgumentsCase{"TwoActions", {"--version", "--print-config"}, 2, "", "zedade: give one of"},
                      ArgumentsCase{"ValueForAFlag", {"--version=2"}, 2, "", "zedade: "}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// --print-config with a file: each effective address with its source, the file's problems on the
// error output, and still exit code 0.
TEST(CommandLinePrintConfig, ShowsEveryAddressWithItsSourceAndTheFilesProblems) {
  TempFolder home;
  const std::string file = home.write("zedade/zedade.conf",
                                      "universal_parser_host = 127.0.0.1:18080\n"
                                      "announcement_url = gopher://127.0.0.1/\n"
                                      "no_such_key = 1\n");
  const Finished run = runProgram({"--print-config"}, home.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("# configuration file: " + file + " (read)\n"), std::string::npos) << run.out;
  for (const SettingRow& row : kBuiltInSettings) {
    SCOPED_TRACE(std::string(row.key));
    const bool fromFile = row.key == "universal_parser_host";
    const std::string value = fromFile ? "127.0.0.1:18080" : std::string(row.builtIn);
    // A build-only row is shown as a comment: the file cannot set it; so is a button's whole line
    // while it is unset.
    const bool buildOnly = row.scope == SettingScope::BuildOnly;
    const bool unsetLine = !row.replacesKey.empty() && value.empty();
    const bool unsetMeaning = !row.unsetMeaning.empty() && value.empty();
    const bool commented = buildOnly || unsetLine || unsetMeaning;
    const size_t at = run.out.find(std::string(commented ? "\n# " : "\n") + std::string(row.key) + " = " + value + " ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(fromFile    ? "# file"
                               : buildOnly ? "# built in; fixed when building"
                               : unsetLine    ? "# not set; " + std::string(row.replacesKey) + " gives the line"
                               : unsetMeaning ? "# not set: " + std::string(row.unsetMeaning)
                                              : "# built in"))
        << line;
  }
  EXPECT_EQ(run.err, "zedade: " + file +
                         ":2: announcement_url: not a valid url: the address must begin with http:// or "
                         "https://; the built-in value is kept\n"
                         "zedade: " +
                         file + ":3: no_such_key: unknown key; the built-in value is kept\n");
}

// Started where no display can be opened (none set; or an X server that refuses the connection,
// as one does while it resets): a start-up failure said on the error output and the exit code -1,
// not an abort that leaves a core file.
TEST(CommandLineRun, WithoutADisplayFailsWithoutAborting) {
  TempFolder home;
  const Finished run = runProgram({}, home.path());
  EXPECT_EQ(run.exitCode, 255) << run.err;  // runProgram gives -1 for a crash
  EXPECT_NE(run.err.find("zedade: could not start: "), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// Hostile configuration files: whatever the file holds, the program reads at most 1 MiB of it, says a
// bounded amount about it, and runs on built-in values.
struct HostileFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string lastProblem;  // the end of the last line of the error output
  size_t problemLines;      // lines of the error output
};

void PrintTo(const HostileFile& c, std::ostream* out) { *out << c.name; }

class CommandLineHostileFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(CommandLineHostileFile, IsReadBoundedAndReportedBriefly) {
  const HostileFile& c = GetParam();
  TempFolder home;
  const std::string file = home.write("zedade/zedade.conf", "");
  c.make(file);
  const Finished run = runProgram({"--print-config"}, home.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.err.size();) {
    const size_t end = run.err.find('\n', at);
    lines.push_back(run.err.substr(at, end - at));
    at = end == std::string::npos ? run.err.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), c.problemLines) << run.err.substr(0, 4000);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("zedade: " + file, 0), 0u) << line;
    EXPECT_LE(line.size(), file.size() + 400) << line;  // a key shows as \xNN for at most 64 bytes
  }
  EXPECT_TRUE(lines.back().ends_with(c.lastProblem)) << lines.back();
  for (const SettingRow& row : kBuiltInSettings) {
    if (row.scope == SettingScope::BuildOnly) continue;
    const bool unsetLine = row.builtIn.empty();  // a row that is not set is shown as a comment
    const std::string shown = std::string(unsetLine ? "\n# " : "\n") + std::string(row.key) + " = ";
    EXPECT_NE(run.out.find(shown + std::string(row.builtIn) + " "), std::string::npos) << row.key;
  }
}

void MakeSparseNulFile(const std::string& path) { std::filesystem::resize_file(path, 256u << 20); }  // 256 MiB

void MakeBadLines(const std::string& path) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "bad line\n";  // 900,000 bytes: under the limit
  std::ofstream(path, std::ios::binary) << text;
}

void MakeBinaryJunk(const std::string& path) {
  std::string junk(512 * 1024, '\0');
  uint32_t state = 12345;
  for (char& byte : junk) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  std::ofstream(path, std::ios::binary) << junk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineHostileFile,
    ::testing::Values(HostileFile{"NulBytes256MiB", MakeSparseNulFile,
                                  ": larger than 1 MiB, ignored; the built-in values are used", 1},
                      HostileFile{"BadLines100000", MakeBadLines, ": \u2026 and 99980 more problems", 21},
                      HostileFile{"BinaryJunk", MakeBinaryJunk, " more problems", 21}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.name); });

// Starting the program itself (offscreen): the file's problems are reported once before any window,
// and then a box waits for the person; the test ends the program there.
TEST(CommandLineRun, ReportsTheFilesProblemsOnceAtStart) {
  TempFolder home;
  const std::string file = home.write("zedade/zedade.conf", "contact_number = ten\n");
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.path()));
  if (::geteuid() == 0) environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ZEDADE_PROGRAM), {});
  // Until it has started the process is not Running, and the wait below would end at once.
  ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
  const std::string expected =
      "zedade: " + file +
      ":1: contact_number: not a valid number: only the digits 0-9 are allowed; the built-in value is kept\n";
  std::string err;
  for (int i = 0; i < 600 && err.find(expected) == std::string::npos && process.state() == QProcess::Running; ++i) {
    process.waitForReadyRead(100);
    err += process.readAllStandardError().toStdString();
  }
  process.waitForFinished(1000);  // the box holds the program: nothing more is said meanwhile
  err += process.readAllStandardError().toStdString();
  EXPECT_EQ(process.state(), QProcess::Running) << "the program did not wait at the box";
  process.kill();
  process.waitForFinished();
  ASSERT_NE(err.find(expected), std::string::npos) << err;
  EXPECT_EQ(err.find(expected), err.rfind(expected)) << err;
}

}  // namespace
}  // namespace zedade
