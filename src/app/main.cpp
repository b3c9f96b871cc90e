// Zedade: play videos of video sites through outside parsing services.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "config/blocked_hosts.h"
#include "config/lines_file.h"
#include "config/user_config.h"
#include "config/user_file.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/host_filter.h"
#include "platform/request_watch.h"
#include "playback/personal_lines.h"

namespace {

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

// Each problem of the configuration file and the personal line list once: on the error output, and
// in one box for a person who started the program from the desktop.
void reportProblems(const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  QString text;
  for (const std::string& line : messages) {
    std::fprintf(stderr, "%s\n", line.c_str());
    text += QString::fromStdString(line) + u'\n';
  }
  QMessageBox::warning(nullptr, QStringLiteral("Zedade"),
                       QStringLiteral("Some lines of the configuration files were not taken:\n\n") + text);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is settled before any application object: these options open no window.
  const zedade::CommandLineRequest request = zedade::ParseCommandLine(argumentsOf(argc, argv));
  using Action = zedade::CommandLineRequest::Action;
  switch (request.action) {
    case Action::Error: std::fprintf(stderr, "%s\n", request.text.c_str()); return 2;
    case Action::Help:
    case Action::Version: std::fputs(request.text.c_str(), stdout); return 0;
    case Action::PrintConfig: {
      const zedade::Configuration configuration = zedade::ReadUserConfiguration();
      for (const zedade::ConfigProblem& problem : configuration.problems) {
        std::fprintf(stderr, "%s\n", zedade::ProblemMessage(problem).c_str());
      }
      std::fputs(zedade::PrintedConfiguration(configuration).c_str(), stdout);
      return 0;
    }
    case Action::Run: break;
  }

  // Read once, before the working folder changes; never written.
  const zedade::Configuration configuration = zedade::ReadUserConfiguration();
  zedade::LinesFile personalLines = zedade::ReadLinesFile(zedade::UserLinesPath());
  std::vector<std::string> problems;
  for (const zedade::ConfigProblem& problem : configuration.problems)
    problems.push_back(zedade::ProblemMessage(problem));
  for (const zedade::ConfigProblem& problem : personalLines.problems) {
    problems.push_back(zedade::LinesProblemMessage(problem));
  }
  zedade::ThePersonalLines() = zedade::PersonalLines(std::move(personalLines));
  // The request filter: the user's hosts, then the host rules of an installed EasyList.
  auto filter = std::make_shared<zedade::HostFilter>();
  const zedade::BlockedHostsFile blockedHosts = zedade::ReadBlockedHostsFile(zedade::UserBlockedHostsPath());
  for (const zedade::ConfigProblem& problem : blockedHosts.problems) {
    problems.push_back(zedade::LinesProblemMessage(problem));
  }
  for (const std::string& host : blockedHosts.hosts) filter->add(host, zedade::HostList::User);
  const zedade::UserFileRead easyList = zedade::ReadUserFile(zedade::kInstalledEasyList, zedade::kMaxEasyListBytes);
  for (const std::string& host : zedade::EasyListHosts(easyList.bytes)) filter->add(host, zedade::HostList::EasyList);
  zedade::RequestWatch::SetHostFilter(std::move(filter));
  // The working folder is the executable's own.
  QDir::setCurrent(QString::fromStdString(zedade::ExecutableFolder()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the browser component needs it before the app
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zedade"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zedade/icon.png")));
  reportProblems(problems);
  try {
    zedade::Program program(zedade::Addresses::fromConfiguration(configuration));
    return program.run();
  } catch (const std::bad_alloc&) {
    zedade::FatalError("Zedade could not start: out of memory.");
  } catch (const std::exception& error) {
    zedade::FatalError(std::string("Zedade could not start: ") + error.what());
  }
}
