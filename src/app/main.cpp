// Zedade: play videos of video sites through outside parsing services.
#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/command_line.h"
#include "app/config_problems.h"
#include "app/program.h"
#include "config/user_config.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace {

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

QtMessageHandler g_qtMessages = nullptr;

// While the application object starts: Qt ends the process with abort() when it cannot open the
// display (none set, or the X server refused the connection), which leaves a core file as a crash
// would. That is a start-up failure: it is said on the error output, and the process ends with the
// fatal start-up code -1 and no core. Other messages go on as usual.
void startUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    g_qtMessages(type, context, message);
    return;
  }
  std::fprintf(stderr, "zedade: could not start: %s\n", message.toLocal8Bit().constData());
  std::fflush(nullptr);
  std::_Exit(-1);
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
      for (const std::string& line : zedade::ProblemLines(configuration)) std::fprintf(stderr, "%s\n", line.c_str());
      std::fputs(zedade::PrintedConfiguration(configuration).c_str(), stdout);
      return 0;
    }
    case Action::Run: break;
  }

  // Read once, before the working folder changes; never written.
  const zedade::Configuration configuration = zedade::ReadUserConfiguration();
  // The working folder is the executable's own.
  QDir::setCurrent(QString::fromStdString(zedade::ExecutableFolder()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the browser component needs it before the app
  g_qtMessages = qInstallMessageHandler(startUpMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_qtMessages);
  QApplication::setApplicationName(QStringLiteral("Zedade"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zedade/icon.png")));
  zedade::ReportConfigurationProblems(configuration);
  try {
    zedade::Program program(zedade::Addresses::fromConfiguration(configuration));
    return program.run();
  } catch (const std::bad_alloc&) {
    zedade::FatalError("Zedade could not start: out of memory.");
  } catch (const std::exception& error) {
    zedade::FatalError(std::string("Zedade could not start: ") + error.what());
  }
}
