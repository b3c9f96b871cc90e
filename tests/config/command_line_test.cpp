// The program's command line, run as the installed program is: a separate process with no display
// (QT_QPA_PLATFORM=xcb and no DISPLAY), so any option that opened a window would fail to start.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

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
    const bool commented = buildOnly || unsetLine;
    const size_t at = run.out.find(std::string(commented ? "\n# " : "\n") + std::string(row.key) + " = " + value + " ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(fromFile    ? "# file"
                               : buildOnly ? "# built in; fixed when building"
                               : unsetLine ? "# not set; " + std::string(row.replacesKey) + " gives the line"
                                           : "# built in"))
        << line;
  }
  EXPECT_EQ(run.err, "zedade: " + file +
                         ":2: announcement_url: not a valid url: the address must begin with http:// or "
                         "https://; the built-in value is kept\n"
                         "zedade: " +
                         file + ":3: no_such_key: unknown key; the built-in value is kept\n");
}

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
