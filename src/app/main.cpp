// Zedade: play videos of video sites through outside parsing services.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <new>

#include "app/command_line.h"
#include "app/program.h"
#include "app/running_copy.h"
#include "config/user_config.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "ui/main_window.h"

namespace {

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

// Each problem of the configuration file once: on the error output, and in one box for a person
// who started the program from the desktop.
void reportProblems(const zedade::Configuration& configuration) {
  if (configuration.problems.empty()) return;
  QString text;
  for (const zedade::ConfigProblem& problem : configuration.problems) {
    const std::string line = zedade::ProblemMessage(problem);
    std::fprintf(stderr, "%s\n", line.c_str());
    text += QString::fromStdString(line) + u'\n';
  }
  QMessageBox::warning(nullptr, QStringLiteral("Zedade"),
                       QStringLiteral("Some lines of the configuration file were not taken:\n\n") + text);
}

// A second start asked for the program: its main window comes to the front, or, once that is
// closed, another window of the program that is still open. The second start's activation token
// is where Qt's Wayland plugin takes the token for the next activation from.
void raiseProgramWindow(const QByteArray& activationToken) {
  QWidget* window = nullptr;
  if (zedade::Program* program = zedade::Program::current()) window = program->mainWindow();
  if (!window || !window->isVisible()) {
    window = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
      if (candidate->isVisible() && candidate->isWindow()) window = candidate;
    }
  }
  if (!window) return;  // still starting: the window appears when the start-up check is done
  if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken);
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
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
  // The working folder is the executable's own.
  QDir::setCurrent(QString::fromStdString(zedade::ExecutableFolder()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the browser component needs it before the app
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zedade"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zedade/icon.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("zedade"));  // the desktop entry: Wayland's app id

  // One running copy per user and display: a second start brings the first to the front and ends.
  zedade::RunningCopy runningCopy(zedade::RunningCopy::DefaultSocketPath());
  if (runningCopy.askRunningCopyToRaise(qgetenv("XDG_ACTIVATION_TOKEN"))) return 0;
  if (!runningCopy.listen(raiseProgramWindow)) {
    std::fprintf(stderr, "zedade: %s cannot be made; a second start will open a second window\n",
                 qPrintable(runningCopy.socketPath()));
  }
  reportProblems(configuration);
  try {
    zedade::Program program(zedade::Addresses::fromConfiguration(configuration));
    return program.run();
  } catch (const std::bad_alloc&) {
    zedade::FatalError("Zedade could not start: out of memory.");
  } catch (const std::exception& error) {
    zedade::FatalError(std::string("Zedade could not start: ") + error.what());
  }
}
