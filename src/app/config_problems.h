#pragma once

#include <string>
#include <vector>

namespace zedade {

struct Configuration;

// Reports the configuration file's problems once: each listed one on the error output, and all of
// them in one box for a person who started the program from the desktop. Nothing when there are none.
// The list is short (see kMaxListedProblems), so the box fits the screen.
void ReportConfigurationProblems(const Configuration& configuration);
// The same for problem lines already made: the configuration file's (ProblemLines), then those of the
// personal line list and the blocked hosts, each list bounded by its reader.
void ReportProblemLines(const std::vector<std::string>& lines);

}  // namespace zedade
