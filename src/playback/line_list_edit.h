#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/lines_file.h"

namespace zedade {

// The rules for changing the personal list, as the line window applies them. Each change takes the
// list as it stands and gives the list after it, or why it cannot be made, in the window's words.
struct LinesEdit {
  std::vector<Line> lines;             // the list after the change; the list as it was on a problem
  std::optional<std::string> problem;  // why the change was not made
};

// The names of `lines` but the one at `except` (the line being edited).
std::vector<std::string> NamesOf(const std::vector<Line>& lines, std::optional<size_t> except = std::nullopt);

// Why `line` cannot join a list: its name, a name another line has (`takenNames`), a play
// button's own name (`buttonNames`, which no personal line may take), its address.
std::optional<std::string> ProblemWithNewLine(const Line& line, const std::vector<std::string>& takenNames,
                                              const std::vector<std::string>& buttonNames);

LinesEdit AddLine(std::vector<Line> lines, const Line& line, const std::vector<std::string>& buttonNames);
// The edited line keeps its entry, so that the file keeps the text around it.
LinesEdit EditLine(std::vector<Line> lines, int index, const Line& line, const std::vector<std::string>& buttonNames);
LinesEdit RemoveLine(std::vector<Line> lines, int index);
// Swaps the line at `index` with its neighbour `by` (-1 up, 1 down); at either end nothing moves.
LinesEdit MoveLine(std::vector<Line> lines, int index, int by);

// A file's lines merged into the list: lines whose names are new (and no button's) are added at
// the end, in the file's order; the others are counted, not taken.
struct LinesImport {
  std::vector<Line> lines;
  int added = 0;
  int sameName = 0;
};
LinesImport ImportLines(std::vector<Line> lines, const std::vector<Line>& imported,
                        const std::vector<std::string>& buttonNames);
// What an import tells: how many were added, how many had a name in use, then the file's problems.
std::string ImportReport(const LinesImport& import, const std::vector<std::string>& fileProblems);

// The text an export writes: a heading comment and each line as "name = address".
std::string LinesExportText(std::vector<Line> lines);

}  // namespace zedade
