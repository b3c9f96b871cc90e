// Zedade: play videos of video sites through outside parsing services.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/config_problems.h"
#include "app/program.h"
#include "app/qt_translations.h"
#include "app/running_copy.h"
#include "config/blocked_hosts.h"
#include "config/lines_file.h"
#include "config/play_settings.h"
#include "config/subscriptions_file.h"
#include "config/user_config.h"
#include "config/user_file.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/host_filter.h"
#include "playback/start_lists.h"
#include "subscription/subscription_copy.h"
#include "ui/main_window.h"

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

// A path that keeps naming the same file after the working folder changes; empty stays empty.
std::string absolutePath(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

// What is read once at start besides the configuration: the personal line list and the request
// filter (the user's hosts, then the host rules of an installed EasyList); their problems join
// `problems`.
zedade::StartLists readStartLists(const zedade::Addresses& addresses, const zedade::Configuration& configuration,
                                  const std::string& linesPath, const std::string& blockedHostsPath,
                                  const std::string& subscriptionsPath, zedade::StartProblems& problems) {
  zedade::LinesFile personalLines = zedade::ReadLinesFile(linesPath);
  problems.add(personalLines, zedade::LinesProblemMessage);
  auto filter = std::make_shared<zedade::RequestFilter>();
  filter->blockedPageHtml = [blockedHostsPath](std::string_view host, zedade::HostList list) {
    return zedade::BlockedPageHtml(host, list, blockedHostsPath);
  };
  const zedade::BlockedHostsFile blockedHosts = zedade::ReadBlockedHostsFile(blockedHostsPath);
  problems.add(blockedHosts, zedade::LinesProblemMessage);
  for (const std::string& host : blockedHosts.hosts) filter->hosts.add(host, zedade::HostList::User);
  const zedade::UserFileRead easyList = zedade::ReadUserFile(zedade::kInstalledEasyList, zedade::kMaxEasyListBytes);
  const zedade::EasyListHosts easyListHosts = zedade::EasyListHostsOf(easyList.bytes);
  for (const std::string& host : easyListHosts.blocked) filter->hosts.add(host, zedade::HostList::EasyList);
  for (const std::string& host : easyListHosts.allowed) filter->hosts.allow(host, zedade::HostList::EasyList);
  zedade::StartLists lists(zedade::ButtonLinesOf(addresses), zedade::PersonalLines(std::move(personalLines)),
                           std::move(filter));
  lists.playSettings = zedade::PlaySettings::fromConfiguration(configuration);
  lists.playMemory = zedade::PlayMemory::Read(zedade::UserStateFolder(), lists.playSettings.history);
  problems.add(lists.playMemory.problems(), zedade::LinesProblemMessage);
  const zedade::SubscriptionsFile subscriptions =
      zedade::ReadSubscriptionsFile(subscriptionsPath, zedade::BuiltInSubscription(addresses));
  problems.add(subscriptions, zedade::LinesProblemMessage);
  if (!subscriptions.subscriptions.empty()) {
    lists.subscriptions = std::make_unique<zedade::subscription::SubscriptionUpdater>(
        subscriptions.subscriptions, zedade::subscription::CopyFolder());
  }
  return lists;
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
  // The lists beside it are read only by a first start (below), by the paths of now.
  const std::string linesPath = absolutePath(zedade::UserLinesPath());
  const std::string blockedHostsPath = absolutePath(zedade::UserBlockedHostsPath());
  const std::string subscriptionsPath = absolutePath(zedade::UserSubscriptionsPath());
  // The working folder is the executable's own.
  QDir::setCurrent(QString::fromStdString(zedade::ExecutableFolder()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the browser component needs it before the app
  g_qtMessages = qInstallMessageHandler(startUpMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_qtMessages);
  QApplication::setApplicationName(QStringLiteral("Zedade"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zedade/icon.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("zedade"));  // the desktop entry: Wayland's app id
  zedade::InstallQtTranslations(app);  // before the first box: Qt's own buttons in the windows' language

  // One running copy per user and display: a second start brings the first to the front and ends.
  zedade::RunningCopy runningCopy(zedade::RunningCopy::DefaultSocketPath());
  switch (runningCopy.start(raiseProgramWindow, qgetenv("XDG_ACTIVATION_TOKEN"))) {
    case zedade::RunningCopy::Start::Running: break;
    case zedade::RunningCopy::Start::Raised: return 0;
    case zedade::RunningCopy::Start::NotAnswering: {
      // Never a second copy beside one that is stopped or stuck: the person is told and this start ends.
      const QString text = QStringLiteral("Zedade 已经在运行，但没有响应");
      std::fprintf(stderr, "zedade: %s\n", text.toLocal8Bit().constData());
      QMessageBox::warning(nullptr, QStringLiteral("Zedade"), text);
      return 1;
    }
    case zedade::RunningCopy::Start::Unguarded:
      std::fprintf(stderr, "zedade: %s cannot be made; a second start will open a second window\n",
                   qPrintable(runningCopy.socketPath()));
      break;
  }
  try {
    const zedade::Addresses addresses = zedade::Addresses::fromConfiguration(configuration);
    zedade::StartProblems problems = zedade::ConfigurationProblems(configuration);
    zedade::StartLists lists =
        readStartLists(addresses, configuration, linesPath, blockedHostsPath, subscriptionsPath, problems);
    zedade::ReportProblems(problems);
    zedade::Program program(addresses, std::move(lists));
    return program.run();
  } catch (const std::bad_alloc&) {
    zedade::FatalError("Zedade could not start: out of memory.");
  } catch (const std::exception& error) {
    zedade::FatalError(std::string("Zedade could not start: ") + error.what());
  }
}
