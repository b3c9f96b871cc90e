#include "app/command_line.h"

#include <QCommandLineParser>

#include "config/build_config.h"

namespace zedade {
namespace {

// Written out rather than taken from the parser, which names the executable through the
// application object that these options never create.
constexpr char kHelp[] =
    "Usage: zedade [option]\n"
    "Plays videos of video sites through outside parsing services.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and end\n"
    "  -v, --version    show the program's version and end\n"
    "  --print-config   print every outside address in effect and where it came from\n"
    "                   (built in, or the configuration file), and end\n"
    "\n"
    "Outside addresses may be changed in $XDG_CONFIG_HOME/zedade/zedade.conf\n"
    "(~/.config/zedade/zedade.conf when XDG_CONFIG_HOME is unset), one \"key = value\"\n"
    "line each; --print-config shows the keys.\n";

}  // namespace

CommandLineRequest ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  const QCommandLineOption printConfig(QStringLiteral("print-config"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(printConfig);

  const auto error = [](QString message) {
    for (QChar& c : message) {
      if (c.category() == QChar::Other_Control) c = u'?';  // the message stays one line
    }
    return CommandLineRequest{CommandLineRequest::Action::Error,
                              "zedade: " + message.toStdString() + " (try zedade --help)"};
  };
  if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("zedade")} : arguments))
    return error(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return error(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
  }
  const int chosen = int(parser.isSet(help)) + int(parser.isSet(version)) + int(parser.isSet(printConfig));
  if (chosen > 1) return error(QStringLiteral("give one of --help, --version and --print-config"));
  if (parser.isSet(help)) return {CommandLineRequest::Action::Help, kHelp};
  if (parser.isSet(version))
    return {CommandLineRequest::Action::Version, std::string("zedade ") + kProgramVersion + "\n"};
  if (parser.isSet(printConfig)) return {CommandLineRequest::Action::PrintConfig, {}};
  return {};
}

}  // namespace zedade
