#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/user_config.h"

namespace zedade {

// One parsing line of the personal list: a name a person chose (UTF-8) and its address
// (config/line_address.h).
struct Line {
  std::string name;
  std::string address;
  // Which entry of the file as read this line came from, so that writing the list back keeps the
  // text around it; none for a line added since.
  std::optional<size_t> entry;

  bool operator==(const Line&) const = default;
};

// The personal list file, $XDG_CONFIG_HOME/zedade/lines.conf: one "name = address" entry a line,
// '#' comments, UTF-8. A name holds no '='; the address is the rest of the line.
struct LinesFile : FileProblems {  // its problems: bad entries, each skipped
  ConfigFileState state = ConfigFileState::NotFound;
  std::vector<Line> lines;
  std::string text;  // the file as read, for keeping what it holds besides the entries
};

inline constexpr size_t kMaxLinesFileBytes = 1024 * 1024;

// One line for a problem of the list: "zedade: FILE:LINE: NAME: REASON".
std::string LinesProblemMessage(const ConfigProblem& problem);

// Where the personal list lives: beside the configuration file.
std::string UserLinesPath();

// The list in `text`; `name` stands for the file in problems.
LinesFile LinesFromText(const std::string& name, std::string_view text);
// The list in the file at `path`. A missing file is an empty list; a file larger than
// kMaxLinesFileBytes (TooLarge), or one that cannot be read, is one problem and an empty list.
LinesFile ReadLinesFile(const std::string& path);

// The file's new text for `lines`: every entry as "name = address" (an unchanged entry keeps its
// own text), in the list's order. What the old text held besides its entries (comments, blank
// lines, lines that were not taken) stays: the text above an entry moves with it; the text above
// a removed entry stays where it was, above the next entry of the old order that is kept, and the
// text after the last entry stays at the end.
std::string LinesFileText(std::string_view oldText, const std::vector<Line>& lines);

// Why a name cannot be a line's name, or nothing.
std::optional<std::string> ProblemWithLineName(std::string_view name);

}  // namespace zedade
