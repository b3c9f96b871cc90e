#pragma once

#include <string>
#include <vector>

#include "config/user_config.h"

namespace zedade {

// What start-up could not take of the user's files, in two wordings: English lines for the error
// output, and the same problems in Chinese for the box.
struct StartProblems {
  std::vector<std::string> errorLines;
  std::vector<std::string> shownLines;

  // One file's problems: `message` words each for the error output.
  void add(const FileProblems& file, std::string (*message)(const ConfigProblem&));
  // Problems already bounded by their reader.
  void add(const std::vector<ConfigProblem>& problems, std::string (*message)(const ConfigProblem&));
};

// The configuration file's problems as StartProblems.
StartProblems ConfigurationProblems(const Configuration& configuration);

// Reports the problems once: each error line on the error output, and the shown lines in one box
// for a person who started the program from the desktop. Nothing when there are none. The lists
// are short (see kMaxListedProblems), and the box shows the first few with the rest under its
// details, so it fits the screen.
void ReportProblems(const StartProblems& problems);

}  // namespace zedade
