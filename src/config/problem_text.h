#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/user_config.h"

namespace zedade {

// The problems of the user's files and the checks of a value are worded in English for the error
// output; a window shows them in Chinese. This is the one place that words them for a window.

// `reason` (as the readers and the checks give it) in Chinese. A reason this table does not know is
// said as "这一项的格式不对" rather than shown in English.
std::string ShownReason(std::string_view reason);

// One problem as a window lists it: "FILE 第 N 行 KEY：原因" (no line for the whole file).
std::string ShownProblem(const ConfigProblem& problem);

// A file's problems as a window lists them: each listed one, then, when `unlisted` were only
// counted, "FILE：还有 N 个问题".
std::vector<std::string> ShownProblems(const std::string& file, const std::vector<ConfigProblem>& problems,
                                       size_t unlisted = 0);

}  // namespace zedade
