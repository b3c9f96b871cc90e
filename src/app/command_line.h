#pragma once

#include <QStringList>

#include <string>

namespace zedade {

// What the command line asks for. Nothing but the options below is accepted.
struct CommandLineRequest {
  enum class Action { Run, Help, Version, PrintConfig, Error };
  Action action = Action::Run;
  std::string text;  // for Help and Version the text to print; for Error the one-line message
};

// Parses the arguments, argv[0] first. Needs no application object, so that --help, --version and
// --print-config never start the GUI.
CommandLineRequest ParseCommandLine(const QStringList& arguments);

}  // namespace zedade
